// Prompted entry of one line, with a small line editor and the
// "Redo from start" retry. The caller writes the question first.
#pragma once

#include <string>

inline constexpr int entryLineLimit = 255;

std::string promptLine();
float promptNumber();
