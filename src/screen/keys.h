// Keys as the program sees them, and the decoder that turns the bytes a
// terminal sends into keys. The decoder is a pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"  // isControlCode, holdsControlCode

struct Key {
    enum Kind : uint8_t {
        character,  // `code` is the code page 437 character (control codes included)
        extended,   // a key without a character; `code` is its scan code
        ctrlBreak,
    };
    Kind kind = character;
    uint8_t code = 0;
    bool operator==(const Key&) const = default;
};

constexpr Key charKey(uint8_t c) { return {Key::character, c}; }
constexpr Key extKey(uint8_t scan) { return {Key::extended, scan}; }

// Character codes below 32 by name: Ctrl and a letter, and the codes the
// screen's writing rule and the keys give a meaning of their own.
namespace ascii {
constexpr uint8_t ctrl(char letter) { return static_cast<uint8_t>(letter & 0x1f); }
inline constexpr uint8_t bell = 7, backspace = 8, tab = 9, lineFeed = 10, carriageReturn = 13;
inline constexpr uint8_t home = 11, formFeed = 12;  // cursor home, clear the window
inline constexpr uint8_t endOfFile = 26, escape = 27;
inline constexpr uint8_t cursorRight = 28, cursorLeft = 29, cursorUp = 30, cursorDown = 31;
inline constexpr uint8_t del = 127;
}  // namespace ascii

// Scan codes of the extended keys the program tells apart.
namespace scan {
inline constexpr uint8_t ctrl2 = 3, shiftTab = 15;
inline constexpr uint8_t f1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t home = 71, up = 72, pgUp = 73, left = 75, right = 77;
inline constexpr uint8_t end = 79, down = 80, pgDn = 81, ins = 82, del = 83;
inline constexpr uint8_t ctrlPrtSc = 114, ctrlLeft = 115, ctrlRight = 116;
inline constexpr uint8_t ctrlEnd = 117, ctrlPgDn = 118, ctrlHome = 119, ctrlPgUp = 132;
inline constexpr uint8_t f11 = 133, f12 = 134;
}  // namespace scan

enum class DecodeStatus : uint8_t {
    key,       // `key` was decoded from the first `used` bytes
    needMore,  // the bytes so far start a sequence; wait for more (or decode again with moreMayCome = false)
    noMatch,   // drop the first `used` bytes: an unknown or malformed sequence, or a key without a code
};

struct Decoded {
    DecodeStatus status = DecodeStatus::noMatch;
    Key key{};
    std::size_t used = 0;
};

// Decodes the first key in `bytes` (not empty). With moreMayCome false a
// partial sequence is resolved as far as it goes (a lone ESC is Escape).
Decoded decodeKey(std::string_view bytes, bool moreMayCome);
