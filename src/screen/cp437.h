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

// The plain ASCII letter of a Latin letter with a mark (U+00C0 to U+017F:
// É as E, ñ as n, Ł as L); nothing for one without a single plain letter
// (ß, Æ, Þ) or for anything else.
std::optional<char> plainLetterOf(char32_t cp);

// What a typed character of the message becomes: ASCII as it is, a letter
// with a mark as its plain letter; nothing for a character outside ASCII
// without one (½, ß, a box line), which the message does not take.
std::optional<char> typedMessageCharacter(uint8_t ch);
