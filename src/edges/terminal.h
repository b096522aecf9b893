// The terminal edge: raw mode, size, signals and the descriptors, and the
// ConsoleIo that reads keys from and presents the model to the terminal.
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>

#include "screen/console_io.h"
#include "base/result.h"
#include "screen/renderer.h"

// The step of the start that failed.
enum class TerminalStep { none, alreadyStarted, inputNoTerminal, outputNoTerminal, readSettings, createPipe, rawMode };

struct TerminalStart {
    bool started = false;
    TerminalStep failedStep = TerminalStep::none;  // when not started
    Result failure;  // the system's error behind it, when there is one
    ConsoleIo io;    // for the console to install, when started
};

// Puts the terminal on these descriptors into raw mode and hands back the
// ConsoleIo for it. On failure the step and the system's error say why
// (the console gives them words) and nothing is changed.
[[nodiscard]] TerminalStart startTerminal(int inFd, int outFd);

// Puts the terminal back as it was; safe to call more than once, and when
// the terminal never started or has gone.
void restoreTerminal();

// What the renderer needs to know of a terminal whose locale (LC_CTYPE of
// the environment) is not UTF-8: the locale's own bytes and the line-drawing
// strings of the terminfo entry of `termName` (none when null or unknown).
// Nothing for a UTF-8 locale.
std::optional<TerminalCharset> localeCharset(const char* termName);

// Each code page 437 character's glyph as one byte of the character set
// `codeset` (as nl_langinfo names it), or -1 where it has none.
std::array<int, 256> codesetBytes(const std::string& codeset);

// The system clock (UTC).
std::timespec systemClock();
