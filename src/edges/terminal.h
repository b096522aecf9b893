// The terminal edge: raw mode, size, signals and the descriptors, and the
// ConsoleIo that reads keys from and presents the model to the terminal.
#pragma once

#include <string>

// Puts the terminal on these descriptors into raw mode and installs the
// ConsoleIo for it. On failure `error` says why and nothing is changed.
bool startTerminal(int inFd, int outFd, std::string& error);

// Puts the terminal back as it was; safe to call more than once, and when
// the terminal never started or has gone.
void restoreTerminal();
