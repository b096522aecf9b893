// Turns the screen model into the bytes that make a terminal show it,
// sending only what changed since the last frame.
#pragma once

#include <array>
#include <string>

#include "model/screen.h"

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
    // The size the "terminal too small" notice was drawn for (0 when it
    // is not on the screen), so that it is not drawn again every frame.
    int noticeWidth = 0, noticeHeight = 0;
};

// Whether the terminal is smaller than the screen; the frame is then the
// "too small" notice instead of the model.
bool terminalTooSmall(const TerminalView& view);

// Appends to `out` the bytes that bring the terminal from `view` to
// `model` and updates `view`. Takes the model's pending scrolls.
void renderFrame(ScreenModel& model, TerminalView& view, std::string& out);

// The bytes that set the terminal up for the program and put it back.
std::string terminalEnterSequence();
std::string terminalLeaveSequence();
