// The editor's keys that are no commands: carriage return, backspace,
// overwrite typing and the four arrows, with their wraps and error tones.
#include <optional>
#include <string_view>

#include "console/console.h"
#include "screen/cp437.h"
#include "screen/keys.h"
#include "editor/editor.h"

namespace {

constexpr char carriageReturn = ascii::carriageReturn, backspace = ascii::backspace;

// Carriage return, and the down arrow on line 15, go to column 2 of the
// next line, or of line 1 from line 15.
void goToNextLineStart(Workspace& ws)
{
    ws.cursorRow = ws.cursorRow + 1 > editorLastRow ? editorFirstRow : ws.cursorRow + 1;
    ws.cursorCol = editorFirstCol;
}

void moveBack(Run& run, Workspace& ws)
{
    ws.cursorCol -= 1;
    if (ws.cursorCol >= editorFirstCol) return;
    playErrorTone(run);
    ws.cursorCol = editorFirstCol;
}

// Overwrites the character under the cursor. A control character that is
// no command is refused: stored, it would reach the board and the
// terminals of those who read the message.
void typeCharacter(Run& run, Workspace& ws, char typed)
{
    // A letter with a mark is stored as its plain letter; anything else
    // outside ASCII is refused, as the board's readers would garble it.
    const std::optional<char> plain = typedMessageCharacter(static_cast<uint8_t>(typed));
    const char ch = plain.value_or('\0');
    if (!plain || isControlCode(static_cast<uint8_t>(ch))) {
        playErrorTone(run);
        return;
    }
    moveCursor(run, ws.cursorRow, ws.cursorCol, 1);
    writeGlyphLine(run, std::string_view(&ch, 1));
    ws.text[ws.cursorRow - 1][static_cast<std::size_t>(ws.cursorCol - 2)] = ch;
    ws.cursorCol += 1;
}

void moveLeft(Run& run, Workspace& ws)
{
    if (ws.cursorCol - 1 >= editorFirstCol) {
        ws.cursorCol -= 1;
    } else if (ws.cursorRow - 1 < editorFirstRow) {
        playErrorTone(run);
        ws.cursorCol = editorFirstCol;
    } else {
        ws.cursorCol = editorLastCol - 1;
        ws.cursorRow -= 1;
    }
}

// Moves up to the last text column, so every position can be reached
// without typing, and wraps from there to the next line.
void moveRight(Workspace& ws)
{
    if (ws.cursorCol + 1 > editorLastCol)
        goToNextLineStart(ws);
    else
        ws.cursorCol += 1;
}

void moveUp(Run& run, Workspace& ws)
{
    if (ws.cursorRow - 1 < editorFirstRow) {
        playErrorTone(run);
        ws.cursorRow = editorLastRow;
    } else {
        ws.cursorRow -= 1;
    }
}

void moveDown(Workspace& ws)
{
    if (ws.cursorRow + 1 > editorLastRow)
        goToNextLineStart(ws);
    else
        ws.cursorRow += 1;
}

}  // namespace

void handlePlainKey(Run& run, Workspace& ws)
{
    if (ws.lastKey.size() != 1) return;
    char ch = ws.lastKey[0];
    if (ch == carriageReturn)
        goToNextLineStart(ws);
    else if (ch == backspace)
        moveBack(run, ws);
    else
        typeCharacter(run, ws, ch);
}

void typeText(Run& run, Workspace& ws, std::string_view text)
{
    for (char ch : text) typeCharacter(run, ws, ch);
}

void handleExtendedKey(Run& run, Workspace& ws)
{
    if (ws.lastKey.size() != 1) return;
    switch (static_cast<uint8_t>(ws.lastKey[0])) {
    case scan::left: moveLeft(run, ws); break;
    case scan::right: moveRight(ws); break;
    case scan::up: moveUp(run, ws); break;
    case scan::down: moveDown(ws); break;
    default: break;
    }
}
