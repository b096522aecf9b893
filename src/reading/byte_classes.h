// What kinds of bytes a line holds, found in one quick pass, so that the
// rules that look for rare bytes only read the lines that have them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum ByteClass : std::uint8_t {
    controlBytes = 1,  // below 0x20 or 0x7F
    lowerCase = 2,     // a to z
    notTextBytes = 4,  // other than blank, letters, figures, / and control bytes
};

// The ByteClass bits of the bytes in `text`, or-ed together.
[[nodiscard]] std::uint8_t classesOf(std::string_view text);

// The line of `bytes` that starts at `from`, found in the same pass as the
// kinds of bytes it holds.
struct ScannedLine {
    std::size_t lineFeed = 0;  // where its "\n" is; bytes.size() when none follows
    std::uint8_t classes = 0;  // classesOf its text: without the "\n", and without a CR just before it
};
[[nodiscard]] ScannedLine scanLine(std::string_view bytes, std::size_t from);
