// The text editor's screen: the box, the title, the 15 text lines, the key
// legend with the cursor status, the key wait and the erase commands.
#include "editor/editor.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "editor/arl_picker.h"
#include "radiogram/arl_table.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace {

constexpr char ctrlA = ascii::ctrl('A'), ctrlQ = ascii::ctrl('Q'), ctrlL = ascii::ctrl('L'), ctrlE = ascii::ctrl('E'),
               ctrlR = ascii::ctrl('R'), ctrlD = ascii::ctrl('D');
constexpr int bellCol = 76;
constexpr int pastLastCol = editorLastCol + 1;
constexpr int titleRoom = screenCols - 2;  // between the two corners

std::string boxRow(uint8_t left, uint8_t fill, uint8_t right)
{
    std::string row(screenCols, static_cast<char>(fill));
    row.front() = static_cast<char>(left);
    row.back() = static_cast<char>(right);
    return row;
}

// Centred by the rounding rule (halves to the even column); a title longer
// than the room between the corners is cut, and it never covers a corner.
void drawTitle(Run& run, std::string_view title)
{
    title = title.substr(0, std::min<std::size_t>(title.size(), titleRoom));
    int col = roundHalfEven((screenCols - static_cast<double>(title.size())) / 2);
    setColors(run, 0, 7);
    moveCursor(run, 1, std::max(col, 2));
    writeGlyphLine(run, title);
    setColors(run, 7, 0);
}

void drawBox(Run& run)
{
    writeText(run, boxRow(0xDA, 0xC4, 0xBF));
    for (int r = 0; r < textLineCount; ++r) writeText(run, boxRow(0xB3, ' ', 0xB3));
    writeText(run, boxRow(0xC3, 0xC4, 0xB4));
    for (int r = 0; r < 6; ++r) writeText(run, boxRow(0xB3, ' ', 0xB3));
    writeText(run, boxRow(0xC0, 0xC4, 0xD9));
}

void showTextLine(Run& run, const Workspace& ws, int n)
{
    writeGlyphLine(run, ws.text[n]);
}

void blankTextLine(Workspace& ws, int n)
{
    ws.text[n].assign(textLineLength, ' ');
}

void drawEditorScreen(Run& run, const Workspace& ws)
{
    clearScreen(run);
    moveCursor(run, 1, 1);
    drawBox(run);
    drawTitle(run, ws.profile.editorTitle);
    for (int n = 1; n <= textLineCount; ++n) {
        moveCursor(run, n + 1, 2);
        showTextLine(run, ws, n);
    }
    drawEditorLegend(run);
}

void eraseCurrentLine(Run& run, Workspace& ws)
{
    int n = ws.cursorRow - 1;
    blankTextLine(ws, n);
    moveCursor(run, ws.cursorRow, 2, 0);
    showTextLine(run, ws, n);
    ws.cursorCol = editorFirstCol;
}

void eraseMessage(Run& run, Workspace& ws)
{
    for (int n = 1; n <= textLineCount; ++n) {
        blankTextLine(ws, n);
        moveCursor(run, n + 1, 2);
        showTextLine(run, ws, n);
    }
    ws.cursorRow = editorFirstRow;
    ws.cursorCol = editorFirstCol;
}

void eraseToEndOfLine(Run& run, Workspace& ws)
{
    int n = ws.cursorRow - 1;
    std::size_t from = static_cast<std::size_t>(ws.cursorCol - 2);
    ws.text[n].replace(from, textLineLength - from, textLineLength - from, ' ');
    moveCursor(run, ws.cursorRow, 2);
    showTextLine(run, ws, n);
}

void eraseToEndOfMessage(Run& run, Workspace& ws)
{
    eraseToEndOfLine(run, ws);
    for (int n = ws.cursorRow; n <= textLineCount; ++n) {
        blankTextLine(ws, n);
        moveCursor(run, n + 1, 2, 0);
        showTextLine(run, ws, n);
    }
}

// Carries out an erase command; false when the key is none.
[[nodiscard]] bool runEraseCommand(Run& run, Workspace& ws)
{
    if (ws.lastKey.size() != 1) return false;
    switch (ws.lastKey[0]) {
    case ctrlL: eraseCurrentLine(run, ws); return true;
    case ctrlE: eraseMessage(run, ws); return true;
    case ctrlR: eraseToEndOfMessage(run, ws); return true;
    case ctrlD: eraseToEndOfLine(run, ws); return true;
    default: return false;
    }
}

// Ctrl-A: the ARL list in place of the text; the text chosen is typed at
// the cursor as "ARL" and its number in words, when the line has room.
void chooseArlText(Run& run, Workspace& ws)
{
    const std::optional<int> number = pickArlText(run);
    drawEditorScreen(run, ws);
    if (!number) return;
    const std::string words = "ARL " + numberInWords(*number) + " ";
    const int room = editorLastCol + 1 - ws.cursorCol;
    if (static_cast<int>(words.size()) - 1 > room) {
        playErrorTone(run);
        return;
    }
    typeText(run, ws, std::string_view(words).substr(0, std::min<std::size_t>(words.size(), static_cast<std::size_t>(room))));
}

void handleKey(Run& run, Workspace& ws)
{
    if (ws.lastKey.size() == 2) {
        ws.lastKey.erase(0, 1);
        handleExtendedKey(run, ws);
    } else if (ws.lastKey == std::string(1, ctrlA)) {
        chooseArlText(run, ws);
    } else {
        handlePlainKey(run, ws);
    }
    if (ws.cursorCol == bellCol) writeLine(run, "\a");
    if (ws.cursorCol == pastLastCol) ws.cursorCol = editorLastCol;
    showCursorStatus(run, ws);
}

}  // namespace

void runTextEditor(Run& run, Workspace& ws)
{
    drawEditorScreen(run, ws);
    ws.cursorRow = editorFirstRow;
    ws.cursorCol = editorFirstCol;
    for (;;) {
        waitEditorKey(run, ws);
        if (runEnding(run) || ws.lastKey == std::string(1, ctrlQ)) return;
        if (runEraseCommand(run, ws)) continue;
        handleKey(run, ws);
    }
}

void drawEditorLegend(Run& run)
{
    struct LegendText {
        int row;
        int col;
        std::string_view text;
    };
    static constexpr LegendText legend[] = {
        {19, 65, "Col =  1"},
        {18, 50, "CTRL/A - ARL texts"},
        {19, 5, "Bell - rings at column 74"},
        {20, 65, "Row = 1"},
        {20, 5, "Backspace - not destructive"},
        {21, 5, "C/R - next line"},
        {21, 50, "CTRL/L - erase current line"},
        {22, 5, "CTRL/D - erase to end line"},
        {22, 50, "CTRL/Q - quit (menu)"},
        {23, 5, "CTRL/E - erase message"},
        {23, 50, "CTRL/R - erase to end message"},
    };
    for (const LegendText& item : legend) {
        moveCursor(run, item.row, item.col);
        writeLine(run, item.text);
    }
}

void showCursorStatus(Run& run, const Workspace& ws)
{
    moveCursor(run, 19, 65);
    writeText(run, "Col = ");
    writeNumberLine(run, static_cast<float>(ws.cursorCol - 1));
    moveCursor(run, 20, 65);
    writeText(run, "Row = ");
    writeNumberLine(run, static_cast<float>(ws.cursorRow - 1));
}

// Blocks on the terminal between polls, so an idle editor costs nothing;
// a key that gives no text (Ctrl-Break) is dropped and the wait goes on.
void waitEditorKey(Run& run, Workspace& ws)
{
    ws.lastKey.clear();
    moveCursor(run, ws.cursorRow, ws.cursorCol, 1);
    while (ws.lastKey.empty() && !runEnding(run)) {
        waitUntilKeyWaiting(run);
        ws.lastKey = pollKey(run);
    }
}
