// The console operations every screen draws and reads keys with. They work
// on the one screen model and key queue of the run; how keys arrive and how
// the model reaches a terminal is decided by the ConsoleIo installed.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/keys.h"
#include "model/screen.h"

struct ConsoleIo {
    // Appends the keys that have arrived to `keys`. With `wait` it blocks
    // until at least one key is there. False when input has ended for good
    // (the terminal is gone); the console then ends the run.
    std::function<bool(std::deque<Key>& keys, bool wait)> readKeys;
    // Brings the terminal up to date with the model.
    std::function<void(ScreenModel& model)> present;
    // Sounds the terminal's bell.
    std::function<void()> bell;
    // The system clock (UTC seconds and nanoseconds).
    std::function<std::timespec()> now;
};

// Counters of what the console sounded, for tests and diagnostics.
struct ConsoleStats {
    int bells = 0;
    int errorTones = 0;
};

void installConsoleIo(ConsoleIo io);
// Puts the model, key queue and counters back to their start state.
void resetConsole();
ScreenModel& screenModel();
ConsoleStats& consoleStats();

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
// Shows the model on the terminal now (done before every wait anyway).
void presentScreen();

// Keys. readKey and pollKey give the texts the screens compare against;
// waitKey and takeWaitingKey give whole keys, for line entry.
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

// Clock and numbers.
// Reads the system clock once, for texts that must agree with each other.
std::timespec clockNow();
std::string currentDate();  // "mm-dd-yyyy", UTC
std::string currentTime();  // "hh:mm:ss", UTC, rounded to the second
std::string numberText(float value);
std::string dateText(std::timespec now);
std::string timeText(std::timespec now);

// Rounds to the nearest whole number, a half going to the even neighbour.
int roundHalfEven(double value);
