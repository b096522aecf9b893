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

#if defined(__SSE2__)
// Sixteen bytes at a time, the rest by the table.
std::uint8_t classesOf(std::string_view text)
{
    const __m128i controlEnd = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7f);
    const __m128i minusOne = _mm_set1_epi8(-1);
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i slash = _mm_set1_epi8('/');
    const auto inRange = [](__m128i x, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    __m128i control = _mm_setzero_si128();
    __m128i lower = _mm_setzero_si128();
    __m128i other = _mm_setzero_si128();
    const auto add = [&](__m128i x) {
        // Signed compares: bytes from 0x80 on are negative, so neither
        // control bytes nor letters.
        const __m128i isControl =
            _mm_or_si128(_mm_and_si128(_mm_cmplt_epi8(x, controlEnd), _mm_cmpgt_epi8(x, minusOne)), _mm_cmpeq_epi8(x, del));
        const __m128i isLower = inRange(x, 'a', 'z');
        const __m128i isText = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmpeq_epi8(x, slash)),
                                            _mm_or_si128(inRange(x, '0', '9'), inRange(x, 'A', 'Z')));
        control = _mm_or_si128(control, isControl);
        lower = _mm_or_si128(lower, isLower);
        other = _mm_or_si128(other, _mm_andnot_si128(_mm_or_si128(isText, _mm_or_si128(isControl, isLower)), minusOne));
    };
    std::size_t i = 0;
    for (; i + 16 <= text.size(); i += 16) add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)));
    std::uint8_t classes = 0;
    for (; i < text.size(); ++i) classes |= byteClasses[static_cast<unsigned char>(text[i])];
    if (_mm_movemask_epi8(control) != 0) classes |= controlBytes;
    if (_mm_movemask_epi8(lower) != 0) classes |= lowerCase;
    if (_mm_movemask_epi8(other) != 0) classes |= notTextBytes;
    return classes;
}

namespace {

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
