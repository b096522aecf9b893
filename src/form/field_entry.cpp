// Entry of one header field, key by key, on its row of the header form:
// the first key clears the old value, backspace erases, carriage return
// stores what was typed with one trailing blank.
#include "form/field_entry.h"

#include <cstdint>
#include <string>

#include "console/console.h"
#include "model/keys.h"

namespace {

constexpr char backspaceKey = ascii::backspace;
constexpr char returnKey = ascii::carriageReturn;

// readKey gives 0 for an arrow or function key, which means nothing in a
// field; the other control codes would act on the screen or, stored, on
// the board and on the terminals of those who read the message.
bool isTypeable(char key)
{
    return !isControlCode(static_cast<uint8_t>(key));
}

// Puts the stored value back on the row after the entry had cleared it and
// everything typed was erased again, so that the row shows what the field
// holds when the entry is refused.
void restoreStoredValue(const Workspace& ws)
{
    int row = fieldRow(ws.cursorRow);
    moveCursor(row, fieldValueColumn);
    writeText(ws.header[static_cast<std::size_t>(ws.cursorRow)]);
    moveCursor(row, fieldValueColumn);
}

void eraseLastCharacter(Workspace& ws, FieldEntryState& state)
{
    int row = fieldRow(ws.cursorRow);
    moveCursor(row, ws.cursorCol - 1);
    writeText(" ");
    --ws.cursorCol;
    moveCursor(row, ws.cursorCol, 1);
    state.entryBuffer.pop_back();
}

void clearOldValue(const Workspace& ws, const FieldEntryState& state)
{
    moveCursor(fieldRow(ws.cursorRow), ws.cursorCol);
    writeLine(std::string(static_cast<std::size_t>(state.oldValueWidth), ' '));
}

void appendCharacter(Workspace& ws, FieldEntryState& state, char key)
{
    state.entryBuffer.push_back(key);
    moveCursor(fieldRow(ws.cursorRow), ws.cursorCol);
    writeText(std::string(1, key));
    ++ws.cursorCol;
}

}  // namespace

FieldEntryOutcome readFieldEntry(Workspace& ws, FieldEntryState& state)
{
    state.entryBuffer.clear();
    bool rowCleared = false;
    for (;;) {
        std::string key = readKey();
        char ch = key.empty() ? '\0' : key[0];
        bool full = state.entryBuffer.size() >= static_cast<std::size_t>(fieldTypedLimit);
        // A key that cannot be taken changes nothing, not even the key count,
        // so a carriage return after it still keeps the old value.
        if (ch != backspaceKey && ch != returnKey && (!isTypeable(ch) || full)) {
            playErrorTone();
            continue;
        }
        ++state.entryKeyCount;
        if (ch == backspaceKey) {
            if (ws.cursorCol - 1 <= fieldValueColumn - 1) {
                // The next entry of the field starts afresh: carriage return
                // keeps the value, and the row shows it again.
                playErrorTone();
                state.entryKeyCount = 0;
                if (rowCleared) restoreStoredValue(ws);
                return FieldEntryOutcome::refused;
            }
            eraseLastCharacter(ws, state);
            continue;
        }
        if (state.entryKeyCount == 1) {
            if (ch == returnKey) {
                state.entryKeyCount = 0;
                return FieldEntryOutcome::kept;
            }
            clearOldValue(ws, state);
            rowCleared = true;
        } else if (ch == returnKey) {
            state.entryKeyCount = 0;
            ws.header[static_cast<std::size_t>(ws.cursorRow)] = state.entryBuffer + " ";
            return FieldEntryOutcome::stored;
        }
        appendCharacter(ws, state, ch);
    }
}
