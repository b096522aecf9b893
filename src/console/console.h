// The console operations every screen draws and reads keys with. They work
// on the screen model and key queue of the run they are given; how keys arrive and how
// the model reaches a terminal is decided by the ConsoleIo installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console_state.h"
#include "screen/keys.h"
#include "radiogram/number_text.h"
#include "screen/screen.h"

// Screen.
void clearScreen(Run& run);
void moveCursor(Run& run, int row, int col);
void moveCursor(Run& run, int row, int col, int visibility);
void setColors(Run& run, int foreground, int background);
void writeText(Run& run, std::string_view text);
void writeLine(Run& run, std::string_view text);
void writeNumberLine(Run& run, float value);
// As writeLine, but every character is stored as its glyph, control codes
// included: text the operator typed never moves the cursor or rings the bell.
void writeGlyphLine(Run& run, std::string_view text);

// Keys. readKey and pollKey give the texts the screens compare against;
// waitKey and takeWaitingKey give whole keys, for line entry. Each decides
// the end of the run when the input has gone or a termination signal
// arrived, and from then on finds no key (waitKey gives a NUL character):
// the caller looks at runEnding and returns.
std::string readKey(Run& run);
std::string pollKey(Run& run);
Key waitKey(Run& run);
std::optional<Key> takeWaitingKey(Run& run);
// Blocks until a key is waiting, without taking it (the editor's idle wait).
void waitUntilKeyWaiting(Run& run);
void discardTypeAhead(Run& run);

// Sound.
void beep(Run& run);
void playTone(Run& run, int frequency, float duration);
void playErrorTone(Run& run);

// Clock.
std::string currentDate(Run& run);  // "mm-dd-yyyy", UTC
std::string currentTime(Run& run);  // "hh:mm:ss", UTC, rounded to the second
