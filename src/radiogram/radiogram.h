// Rules of the radiogram that both the program and the check of a message
// file apply, so that both count the same way.
#pragma once

#include <string_view>

// The groups (words) of one text line: runs of characters other than the
// blank. Every other character, punctuation and control bytes included,
// is part of a group, and a group never continues into the next line.
[[nodiscard]] int countGroups(std::string_view line);

// True for a line that the board, inside a message, takes as its end
// ("/EX") or its cancel ("/AB"), in any case and whatever follows.
[[nodiscard]] bool endsOrCancelsMessage(std::string_view line);

// True for a line (without its line end) that logs off from the board: "B"
// or "BYE", in any case, with blanks or tabs around it.
[[nodiscard]] bool isLogOffLine(std::string_view line);
