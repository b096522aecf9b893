// What kinds of bytes a line holds, found in one quick pass, so that the
// rules that look for rare bytes only read the lines that have them.
#pragma once

#include <cstdint>
#include <string_view>

enum ByteClass : std::uint8_t {
    controlBytes = 1,  // below 0x20 or 0x7F
    lowerCase = 2,     // a to z
    notTextBytes = 4,  // other than blank, letters, figures, / and control bytes
};

// The ByteClass bits of the bytes in `text`, or-ed together.
[[nodiscard]] std::uint8_t classesOf(std::string_view text);
