// The few strings of a terminal's compiled terminfo entry that say how it
// draws lines: read from the terminfo database files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LineDrawingStrings {
    std::string acsc;   // pairs: VT100 line-drawing key, the terminal's byte for it
    std::string smacs;  // into the line-drawing set
    std::string rmacs;  // out of it
    std::string enacs;  // makes the set available, where the terminal needs that
};

// Parses a compiled entry in either number format; nothing when the bytes
// are not one. Padding ($<...>) is left out of the strings.
std::optional<LineDrawingStrings> parseTerminfoEntry(std::string_view bytes);

// The folders searched for an entry, first first: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (an empty element is the system's folders) and the
// system's folders.
std::vector<std::string> terminfoFolders();

// The entry of the terminal named `name` in the first of `folders` that has
// it. Nothing for a name that could leave the folder (a '/' or a leading
// '.'), or when no folder has a readable entry.
std::optional<LineDrawingStrings> readTerminfoEntry(const std::string& name, const std::vector<std::string>& folders);
