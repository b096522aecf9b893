#include "reading/byte_classes.h"

#include <array>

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
#else
std::uint8_t classesOf(std::string_view text)
{
    std::uint8_t classes = 0;
    for (char ch : text) classes |= byteClasses[static_cast<unsigned char>(ch)];
    return classes;
}
#endif
