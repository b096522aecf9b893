#include "reading/byte_classes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "screen/keys.h"
#include "radiogram/text_rules.h"

#if defined(__SSE2__)
namespace {

// Bit i of each mask stands for byte i of sixteen.
struct ClassMasks {
    unsigned control = 0;  // control bytes other than CR and LF
    unsigned carriageReturn = 0;
    unsigned lineFeed = 0;
    unsigned lower = 0;
    unsigned other = 0;    // notTextBytes
};

[[gnu::always_inline]] inline ClassMasks masksOf(__m128i x)
{
    const auto inRange = [](__m128i v, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    // Signed compares: bytes from 0x80 on are negative, so neither control
    // bytes nor letters.
    const __m128i control = _mm_or_si128(_mm_and_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)),
                                                       _mm_cmpgt_epi8(x, _mm_set1_epi8(-1))),
                                         _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7f)));
    const __m128i lower = inRange(x, 'a', 'z');
    const __m128i text = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('/'))),
                                      _mm_or_si128(inRange(x, '0', '9'), inRange(x, 'A', 'Z')));
    ClassMasks masks;
    masks.carriageReturn = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r'))));
    masks.lineFeed = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
    masks.control = static_cast<unsigned>(_mm_movemask_epi8(control)) & ~(masks.carriageReturn | masks.lineFeed);
    masks.lower = static_cast<unsigned>(_mm_movemask_epi8(lower));
    masks.other = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(text, control), lower))) ^ 0xffffu;
    return masks;
}

// Sixteen bytes from `at`; past the end of `bytes`, zeros that `valid`
// (bit i: byte i is in `bytes`) leaves out.
[[gnu::always_inline]] inline __m128i sixteenAt(std::string_view bytes, std::size_t at, unsigned& valid)
{
    const std::size_t left = bytes.size() - at;
    if (left >= 16) {
        valid = 0xffffu;
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    }
    alignas(16) char tail[16] = {};
    std::memcpy(tail, bytes.data() + at, left);
    valid = (1u << left) - 1;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
}

// What a clean line holds, sixteen bytes at a time: bit i of a mask
// stands for byte i.
struct PlainMasks {
    unsigned lineFeed = 0;
    unsigned lower = 0;
    unsigned unusual = 0;  // other than blank, letters, figures and "/"
};

[[gnu::always_inline]] inline PlainMasks plainMasksOf(__m128i x)
{
    // Unsigned: x - low is at most high - low for the bytes in the range.
    const auto inRange = [](__m128i v, char low, char high) {
        const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(low));
        return _mm_cmpeq_epi8(_mm_subs_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), _mm_setzero_si128());
    };
    const __m128i lower = inRange(x, 'a', 'z');
    const __m128i plain = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), inRange(x, '/', '9')),
                                       _mm_or_si128(inRange(x, 'A', 'Z'), lower));
    PlainMasks masks;
    masks.lineFeed = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
    masks.lower = static_cast<unsigned>(_mm_movemask_epi8(lower));
    masks.unusual = static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xffffu;
    return masks;
}

}  // namespace

std::uint8_t classesOf(std::string_view text)
{
    unsigned control = 0, lower = 0, other = 0;
    for (std::size_t at = 0; at < text.size(); at += 16) {
        unsigned valid = 0;
        const ClassMasks masks = masksOf(sixteenAt(text, at, valid));
        control |= (masks.control | masks.carriageReturn | masks.lineFeed) & valid;
        lower |= masks.lower & valid;
        other |= masks.other & valid;
    }
    return static_cast<std::uint8_t>((control != 0 ? controlBytes : 0) | (lower != 0 ? lowerCase : 0) |
                                     (other != 0 ? notTextBytes : 0));
}

// Sixteen bytes at a time up to the first line feed, looking only for
// lower case and bytes a clean line does not hold; a line with the latter
// (or with the CR of its line end as the last of sixteen) is classed again.
ScannedLine scanLine(std::string_view bytes, std::size_t from)
{
    unsigned lower = 0, unusual = 0;
    std::size_t at = from;
    for (; at < bytes.size(); at += 16) {
        unsigned valid = 0;
        const PlainMasks masks = plainMasksOf(sixteenAt(bytes, at, valid));
        const unsigned lineFeeds = masks.lineFeed & valid;
        if (lineFeeds != 0) {
            const auto lineFeed = static_cast<unsigned>(std::countr_zero(lineFeeds));
            // The CR of a CR LF line end is no part of the text.
            const bool endsWithCr = lineFeed > 0 && bytes[at + lineFeed - 1] == '\r';
            const unsigned text = (1u << (lineFeed - (endsWithCr ? 1 : 0))) - 1;
            lower |= masks.lower & text;
            unusual |= masks.unusual & text;
            at += lineFeed;
            break;
        }
        lower |= masks.lower & valid;
        unusual |= masks.unusual & valid;
    }
    ScannedLine line;
    line.lineFeed = std::min(at, bytes.size());
    if (unusual == 0) {
        line.classes = lower != 0 ? lowerCase : 0;
        return line;
    }
    std::size_t textEnd = line.lineFeed;
    if (textEnd < bytes.size() && textEnd > from && bytes[textEnd - 1] == '\r') --textEnd;
    line.classes = classesOf(bytes.substr(from, textEnd - from));
    return line;
}
#else
namespace {

constexpr std::array<std::uint8_t, 256> byteClasses = [] {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const auto ch = static_cast<char>(b);
        const auto byte = static_cast<unsigned char>(b);
        if (isControlCode(byte)) table[byte] = controlBytes;
        else if (isLower(ch)) table[byte] = lowerCase;
        else if (ch != ' ' && !isUpper(ch) && !isDigit(ch) && ch != '/') table[byte] = notTextBytes;
    }
    return table;
}();

}  // namespace

std::uint8_t classesOf(std::string_view text)
{
    std::uint8_t classes = 0;
    for (char ch : text) classes |= byteClasses[static_cast<unsigned char>(ch)];
    return classes;
}

ScannedLine scanLine(std::string_view bytes, std::size_t from)
{
    const void* found = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
    ScannedLine line;
    line.lineFeed = found == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    std::size_t textEnd = line.lineFeed;
    if (found != nullptr && textEnd > from && bytes[textEnd - 1] == '\r') --textEnd;
    line.classes = classesOf(bytes.substr(from, textEnd - from));
    return line;
}
#endif
