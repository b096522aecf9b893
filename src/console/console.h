// The console operations every screen draws and reads keys with. They work
// on the one screen model and key queue of the run; how keys arrive and how
// the model reaches a terminal is decided by the ConsoleIo installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console_state.h"
#include "model/keys.h"
#include "model/number_text.h"
#include "model/screen.h"

// Screen.
void clearScreen();
void moveCursor(int row, int col);
void moveCursor(int row, int col, int visibility);
void setColors(int foreground, int background);
void writeText(std::string_view text);
void writeLine(std::string_view text);
void writeNumberLine(float value);
// As writeLine, but every character is stored as its glyph, control codes
// included: text the operator typed never moves the cursor or rings the bell.
void writeGlyphLine(std::string_view text);

// Keys. readKey and pollKey give the texts the screens compare against;
// waitKey and takeWaitingKey give whole keys, for line entry. Each ends the
// run when the input has gone or a termination signal arrived.
std::string readKey();
std::string pollKey();
Key waitKey();
std::optional<Key> takeWaitingKey();
// Blocks until a key is waiting, without taking it (the editor's idle wait).
void waitUntilKeyWaiting();
void discardTypeAhead();

// Sound.
void beep();
void playTone(int frequency, float duration);
void playErrorTone();

// Clock.
std::string currentDate();  // "mm-dd-yyyy", UTC
std::string currentTime();  // "hh:mm:ss", UTC, rounded to the second
