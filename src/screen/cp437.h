// Code page 437: the Unicode code point of each of the 256 characters, and
// the way back, for showing glyphs on a UTF-8 terminal and reading typed text;
// the nearest glyphs a terminal that is not UTF-8 can show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The code point of the character's glyph (0x00 shows as a blank, 0x01 to
// 0x1F and 0x7F as their classic pictures).
char32_t cp437CodePoint(uint8_t ch);

// A code point as UTF-8 bytes.
std::string utf8Encode(char32_t cp);

// The glyph as UTF-8 bytes.
std::string cp437Utf8(uint8_t ch);

// The character whose glyph is this code point, if there is one. Control
// code points (below 0x20, and 0x7F) have none: those arrive as keys.
std::optional<uint8_t> cp437FromCodePoint(char32_t cp);

// The character of a terminal's line-drawing set (terminfo's acsc key, as
// on a VT100) that shows this glyph or the nearest one; 0 when none does.
char cp437LineDrawingKey(uint8_t ch);

// The printable ASCII character nearest to the glyph, for a terminal that
// can show nothing better: '+' for corners, '-' and '|' for lines, '#' for
// blocks, a letter without its accent; '?' when nothing is near.
char cp437NearestAscii(uint8_t ch);
