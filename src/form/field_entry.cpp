// Entry of one header field, key by key, on its row of the header form:
// the first key clears the old value, backspace erases, carriage return
// stores what was typed with one trailing blank.
#include "form/field_entry.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "screen/cp437.h"
#include "screen/keys.h"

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
void restoreStoredValue(Run& run, const FieldPlace& place)
{
    moveCursor(run, place.row, place.valueColumn);
    writeText(run, place.value);
    moveCursor(run, place.row, place.valueColumn);
}

void eraseLastCharacter(Run& run, const FieldPlace& place, int& cursorCol, FieldEntryState& state)
{
    moveCursor(run, place.row, cursorCol - 1);
    writeText(run, " ");
    --cursorCol;
    moveCursor(run, place.row, cursorCol, 1);
    state.entryBuffer.pop_back();
}

void clearOldValue(Run& run, const FieldPlace& place, int cursorCol, const FieldEntryState& state)
{
    moveCursor(run, place.row, cursorCol);
    writeLine(run, std::string(static_cast<std::size_t>(state.oldValueWidth), ' '));
}

void appendCharacter(Run& run, const FieldPlace& place, int& cursorCol, FieldEntryState& state, char key)
{
    state.entryBuffer.push_back(key);
    moveCursor(run, place.row, cursorCol);
    writeText(run, std::string(1, key));
    ++cursorCol;
}

}  // namespace

FieldEntryOutcome readFieldEntry(Run& run, Workspace& ws, FieldEntryState& state)
{
    const FieldPlace place{ws.header[static_cast<std::size_t>(ws.cursorRow)], fieldRow(ws.cursorRow)};
    return readFieldEntry(run, place, ws.cursorCol, state);
}

FieldEntryOutcome readFieldEntry(Run& run, const FieldPlace& place, int& cursorCol, FieldEntryState& state)
{
    state.entryBuffer.clear();
    bool rowCleared = false;
    for (;;) {
        std::string key = readKey(run);
        if (runEnding(run)) return FieldEntryOutcome::kept;
        // A letter with a mark is taken as its plain letter: the board's
        // readers show nothing else outside ASCII right.
        const std::optional<char> typed = typedMessageCharacter(static_cast<uint8_t>(key.empty() ? 0 : key[0]));
        char ch = typed.value_or('\0');
        bool full = state.entryBuffer.size() >= static_cast<std::size_t>(place.typedLimit);
        // A key that cannot be taken changes nothing, not even the key count,
        // so a carriage return after it still keeps the old value.
        if (ch != backspaceKey && ch != returnKey && (!isTypeable(ch) || full)) {
            playErrorTone(run);
            continue;
        }
        ++state.entryKeyCount;
        if (ch == backspaceKey) {
            if (cursorCol - 1 <= place.valueColumn - 1) {
                // The next entry of the field starts afresh: carriage return
                // keeps the value, and the row shows it again.
                playErrorTone(run);
                state.entryKeyCount = 0;
                if (rowCleared) restoreStoredValue(run, place);
                return FieldEntryOutcome::refused;
            }
            eraseLastCharacter(run, place, cursorCol, state);
            continue;
        }
        if (state.entryKeyCount == 1) {
            if (ch == returnKey) {
                state.entryKeyCount = 0;
                return FieldEntryOutcome::kept;
            }
            clearOldValue(run, place, cursorCol, state);
            rowCleared = true;
        } else if (ch == returnKey) {
            state.entryKeyCount = 0;
            place.value = state.entryBuffer + " ";
            return FieldEntryOutcome::stored;
        }
        appendCharacter(run, place, cursorCol, state, ch);
    }
}
