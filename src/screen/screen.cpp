#include "screen/screen.h"

#include "screen/keys.h"

namespace {

// Every code but those the writing rule acts on shows as its glyph.
bool isGlyph(uint8_t ch)
{
    switch (ch) {
    case ascii::bell: case ascii::tab: case ascii::lineFeed: case ascii::home: case ascii::formFeed:
    case ascii::carriageReturn: case ascii::cursorRight: case ascii::cursorLeft: case ascii::cursorUp:
    case ascii::cursorDown: return false;
    default: return true;
    }
}

void blankRow(ScreenModel& m, int row)
{
    for (Cell& c : m.cells[row - 1]) c = Cell{' ', m.attr};
}

// Row 25 while the legend is on: the numbers 1 to 10 at the start of ten
// fields of eight columns, followed by their (empty) labels.
void drawLegend(ScreenModel& m)
{
    blankRow(m, screenRows);
    for (int key = 1; key <= 10; ++key) {
        std::string number = std::to_string(key);
        for (std::size_t i = 0; i < number.size(); ++i)
            m.cells[screenRows - 1][(key - 1) * 8 + i].ch = static_cast<uint8_t>(number[i]);
    }
}

void scrollAllRows(ScreenModel& m)
{
    for (int r = 1; r < screenRows; ++r) m.cells[r - 1] = m.cells[r];
    blankRow(m, screenRows);
}

void scrollWindow(ScreenModel& m)
{
    for (int r = 1; r < windowRows; ++r) m.cells[r - 1] = m.cells[r];
    blankRow(m, windowRows);
    ++m.scrollsPending;
}

void writeTab(ScreenModel& m)
{
    do writeGlyph(m, ' ');
    while ((m.col - 1) % 8 != 0);
}

void cursorRight(ScreenModel& m)
{
    if (m.col < screenCols) {
        ++m.col;
    } else if (m.row < windowRows) {
        ++m.row;
        m.col = 1;
    }
}

void cursorLeft(ScreenModel& m)
{
    if (m.col > 1) {
        m.col = m.col == pendingCol ? screenCols : m.col - 1;
    } else if (m.row > 1 && m.row < screenRows) {
        --m.row;
        m.col = screenCols;
    }
}

}  // namespace

void writeGlyph(ScreenModel& m, uint8_t ch)
{
    if (m.col == pendingCol) lineEnd(m);
    cellAt(m, m.row, m.col) = Cell{ch, m.attr};
    ++m.col;
}

ScreenModel makeScreenModel()
{
    return ScreenModel{};
}

Cell& cellAt(ScreenModel& m, int row, int col)
{
    return m.cells[row - 1][col - 1];
}

const Cell& cellAt(const ScreenModel& m, int row, int col)
{
    return m.cells[row - 1][col - 1];
}

uint8_t attributeFor(int foreground, int background)
{
    int attr = (background & 7) * 16 + (foreground & 15);
    if (foreground >= 16) attr += 128;
    return static_cast<uint8_t>(attr);
}

void clearModel(ScreenModel& m)
{
    for (int r = 1; r <= screenRows; ++r) blankRow(m, r);
    if (m.legendOn) drawLegend(m);
    m.row = 1;
    m.col = 1;
}

void lineEnd(ScreenModel& m)
{
    if (m.row < windowRows) {
        ++m.row;
    } else {
        scrollWindow(m);
        m.row = windowRows;
    }
    m.col = 1;
}

void writeModelChar(ScreenModel& m, uint8_t ch)
{
    if (isGlyph(ch)) {
        writeGlyph(m, ch);
        return;
    }
    switch (ch) {
    case ascii::bell: break;
    case ascii::tab: writeTab(m); break;
    case ascii::lineFeed:
    case ascii::carriageReturn: lineEnd(m); break;
    case ascii::home: m.row = 1; m.col = 1; break;
    case ascii::formFeed:
        for (int r = 1; r <= windowRows; ++r) blankRow(m, r);
        m.row = 1;
        m.col = 1;
        break;
    case ascii::cursorRight: cursorRight(m); break;
    case ascii::cursorLeft: cursorLeft(m); break;
    case ascii::cursorUp: if (m.row >= 2 && m.row <= windowRows) --m.row; break;
    case ascii::cursorDown: if (m.row < windowRows) ++m.row; break;
    default: break;
    }
}

void applyRoomRule(ScreenModel& m, std::size_t length)
{
    if (length == 0 || m.col == 1) return;
    std::size_t room = m.col == pendingCol ? 0 : static_cast<std::size_t>(pendingCol - m.col);
    if (length > room) lineEnd(m);
}

void plainLineEnd(ScreenModel& m)
{
    if (m.row < screenRows)
        ++m.row;
    else
        scrollAllRows(m);
    m.col = 1;
}

void writePlainGlyphs(ScreenModel& m, std::string_view text)
{
    for (char ch : text) {
        if (m.col > screenCols) plainLineEnd(m);
        cellAt(m, m.row, m.col) = Cell{static_cast<uint8_t>(ch), m.attr};
        ++m.col;
    }
}

void putCell(ScreenModel& m, int row, int col, uint8_t ch)
{
    if (row < 1 || row > screenRows || col < 1 || col > screenCols) return;
    cellAt(m, row, col) = Cell{ch, m.attr};
}

void placeCursor(ScreenModel& m, int row, int col)
{
    m.row = row;
    m.col = col;
}

void setCursorVisible(ScreenModel& m, bool visible) { m.cursorVisible = visible; }
void setEntryCursor(ScreenModel& m, EntryCursor cursor) { m.entryCursor = cursor; }
void setLegend(ScreenModel& m, bool on) { m.legendOn = on; }

void setModelColors(ScreenModel& m, int foreground, int background)
{
    m.foreground = foreground;
    m.background = background;
    m.attr = attributeFor(foreground, background);
}

std::string rowText(const ScreenModel& m, int row)
{
    std::string s;
    for (const Cell& c : m.cells[row - 1]) s += static_cast<char>(c.ch);
    return s;
}
