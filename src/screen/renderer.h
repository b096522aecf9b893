// Turns the screen model into the bytes that make a terminal show it,
// sending only what changed since the last frame.
#pragma once

#include <array>
#include <string>

#include "screen/screen.h"

// The smallest terminal the model is shown on: row 25 holds only the
// function-key legend, which a terminal of 24 rows goes without.
inline constexpr int smallestRows = windowRows;

// How the terminal shows each code page 437 character: the bytes to send,
// some of them inside the terminal's line-drawing set.
struct GlyphSet {
    std::array<std::string, 256> bytes;
    std::array<bool, 256> lineDrawing{};  // sent between enterLineDrawing and leaveLineDrawing
    std::string enterLineDrawing, leaveLineDrawing;  // empty when the set is not used
    std::string enableLineDrawing;  // sent once at the start, where the terminal needs it
};

// What is known of a terminal that is not UTF-8: for each character the
// byte of the locale's character set with its glyph (-1: none), and the
// line-drawing strings of its terminfo entry (acsc, smacs, rmacs, enacs).
struct TerminalCharset {
    std::array<int, 256> localeByte{};
    std::string acsc, enterLineDrawing, leaveLineDrawing, enableLineDrawing;
};

// Every glyph as UTF-8.
const GlyphSet& utf8Glyphs();
// Each glyph in the locale's own byte where it has one, else in the
// line-drawing set where that has it or a near one, else as the nearest ASCII.
GlyphSet glyphsFor(const TerminalCharset& charset);

// What the terminal shows now, as far as the renderer knows.
struct TerminalView {
    bool valid = false;  // false: nothing known, the next frame redraws all
    int width = screenCols;
    int height = screenRows;
    std::array<std::array<Cell, screenCols>, screenRows> cells{};
    int row = 0, col = 0;  // terminal cursor, 1-based; 0 when unknown
    int attr = -1;         // attribute in effect; -1 when unknown
    int cursorMode = -1;   // shown shape or hidden; -1 when unknown
    int cursorShape = -1;  // last shape sent (DECSCUSR number); -1 when unknown
    const GlyphSet* glyphs = nullptr;  // nullptr: UTF-8
    int lineDrawing = -1;  // 1 inside the line-drawing set, 0 outside, -1 unknown
    // The size the "terminal too small" notice was drawn for (0 when it
    // is not on the screen), so that it is not drawn again every frame.
    int noticeWidth = 0, noticeHeight = 0;
    // Whether rows 2 to 25 were shown on a terminal of 24 rows.
    bool rowsShifted = false;
};

// Whether the terminal is narrower than the screen or has fewer than
// smallestRows rows; the frame is then the "too small" notice instead of
// the model. A terminal of 24 rows shows rows 1 to 24, or 2 to 25 while
// the cursor is on row 25.
bool terminalTooSmall(const TerminalView& view);

// Appends to `out` the bytes that bring the terminal from `view` to
// `model` and updates `view`. Takes the model's pending scrolls.
void renderFrame(ScreenModel& model, TerminalView& view, std::string& out);

// The bytes that set the terminal up for the program and put it back.
std::string terminalEnterSequence(const GlyphSet& glyphs = utf8Glyphs());
std::string terminalLeaveSequence(const GlyphSet& glyphs = utf8Glyphs());
