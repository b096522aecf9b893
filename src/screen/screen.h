// The console's own model of the 25x80 text screen: cells, cursor and
// colours, and the writing rules that every screen's layout depends on.
// Pure data and rules; nothing here touches the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int screenRows = 25;
inline constexpr int screenCols = 80;
inline constexpr int pendingCol = 81;  // cursor column after writing into column 80
inline constexpr int windowRows = 24;  // rows 1..24 scroll; row 25 never moves

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
    bool operator==(const Cell&) const = default;
};

// How line entry shows its own cursor while it runs.
enum class EntryCursor : uint8_t { none, underline, halfBlock };

struct ScreenModel {
    std::array<std::array<Cell, screenCols>, screenRows> cells{};  // [row-1][col-1]
    int row = 1;
    int col = 1;  // 1..81
    bool cursorVisible = false;                 // the setting made by moveCursor
    EntryCursor entryCursor = EntryCursor::none;  // overrides it during line entry
    int foreground = 7;
    int background = 0;
    uint8_t attr = 0x07;
    bool legendOn = false;   // function-key legend on row 25
    int scrollsPending = 0;  // scrolls of rows 1..24 not yet shown by the renderer
};

ScreenModel makeScreenModel();
Cell& cellAt(ScreenModel& m, int row, int col);
const Cell& cellAt(const ScreenModel& m, int row, int col);

uint8_t attributeFor(int foreground, int background);

// Fills rows 1..25 with blanks in the current colours (the legend on row 25
// while it is on); cursor to row 1, column 1.
void clearModel(ScreenModel& m);

// Column 1 of the next row; on rows 24 and 25 rows 1..24 scroll instead
// and the cursor goes to row 24, column 1.
void lineEnd(ScreenModel& m);

// The character rule for one character. Code 7 (the bell) changes nothing
// here: the console sounds it.
void writeModelChar(ScreenModel& m, uint8_t ch);

// Writes the character as its glyph, whatever its code, at the cursor (a
// line end first when the cursor is pending) and moves one column on.
void writeGlyph(ScreenModel& m, uint8_t ch);

// The room rule: a line end first when a text of `length` characters does
// not fit in the rest of the row and the cursor is not in column 1.
void applyRoomRule(ScreenModel& m, std::size_t length);

// Plain output, as the ends of a run write it: every byte is shown as its
// glyph, a full row continues on the next, and past row 25 all 25 rows
// scroll (unlike the screens' 24-row window).
void writePlainGlyphs(ScreenModel& m, std::string_view text);
void plainLineEnd(ScreenModel& m);

// Direct placement, for line entry, which draws its line itself: the cell
// at (row, col) shows `ch` in the current colours (a row outside the screen
// changes nothing), the cursor stands at (row, col).
void putCell(ScreenModel& m, int row, int col, uint8_t ch);
void placeCursor(ScreenModel& m, int row, int col);
void setCursorVisible(ScreenModel& m, bool visible);
void setEntryCursor(ScreenModel& m, EntryCursor cursor);
void setLegend(ScreenModel& m, bool on);
void setModelColors(ScreenModel& m, int foreground, int background);

// The characters of one row as text (for tests and diagnostics).
std::string rowText(const ScreenModel& m, int row);
