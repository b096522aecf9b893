// Small text helpers of the message file reader and its rules: words of a
// line, case-blind prefixes, trimming, figures. The case-blind comparison
// and the blank test are the program's own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text.h"  // equalsIgnoringCase, isBlank

struct Word {
    std::size_t at = 0;  // position in the line
    std::string_view text;
};

[[nodiscard]] constexpr bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
[[nodiscard]] constexpr bool isUpper(char ch) { return ch >= 'A' && ch <= 'Z'; }
[[nodiscard]] constexpr bool isLower(char ch) { return ch >= 'a' && ch <= 'z'; }
[[nodiscard]] constexpr bool isLetter(char ch) { return isUpper(ch) || isLower(ch); }
[[nodiscard]] constexpr char upper(char ch) { return isLower(ch) ? static_cast<char>(ch - 'a' + 'A') : ch; }
[[nodiscard]] constexpr char lower(char ch) { return isUpper(ch) ? static_cast<char>(ch - 'A' + 'a') : ch; }

// `text` with its ASCII letters in one case.
[[nodiscard]] inline std::string upperCased(std::string_view text)
{
    std::string out(text);
    for (char& ch : out) ch = upper(ch);
    return out;
}
[[nodiscard]] inline std::string lowerCased(std::string_view text)
{
    std::string out(text);
    for (char& ch : out) ch = lower(ch);
    return out;
}

// These run over every line of a file, so they are small enough to inline.

// The first run of characters other than the blank at or after `from`;
// its text is empty when there is none.
[[nodiscard]] inline Word nextWord(std::string_view line, std::size_t from = 0)
{
    const std::size_t size = line.size();
    std::size_t start = from;
    while (start < size && line[start] == ' ') ++start;
    if (start >= size) return {size, {}};
    std::size_t end = start + 1;
    while (end < size && line[end] != ' ') ++end;
    return {start, line.substr(start, end - start)};
}

// Where the blanks of `line` are: bit i of the result for byte `from` + i,
// for the `count` (1 to 64) bytes from `from`; bits from `count` on are 0.
[[nodiscard]] inline std::uint64_t blankBits(std::string_view line, std::size_t from, std::size_t count)
{
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const auto blanksOf16 = [&](std::size_t at) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + at));
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, blank))));
    };
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) bits |= blanksOf16(from + done) << done;
    const std::size_t left = count - done;
    if (left == 0) return bits;
    // The last few bytes: sixteen that end where they end, when the line
    // has as many, so that nothing past it is read.
    if (from + count >= 16) return bits | (blanksOf16(from + count - 16) >> (16 - left)) << done;
#else
    std::size_t done = 0;
#endif
    for (std::size_t i = done; i < count; ++i) bits |= static_cast<std::uint64_t>(line[from + i] == ' ') << i;
    return bits;
}

// Calls `visit(word)` for each word of `line` in order, as nextWord finds
// them, but 64 bytes at a time by their blanks instead of byte by byte.
template <typename Visit>
void forEachWord(std::string_view line, Visit&& visit)
{
    bool inWord = false;  // the bytes before `at` end inside a word
    std::size_t start = 0;
    for (std::size_t at = 0; at < line.size(); at += 64) {
        const std::size_t count = line.size() - at < 64 ? line.size() - at : 64;
        const std::uint64_t inLine = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
        const std::uint64_t letters = ~blankBits(line, at, count) & inLine;
        // A bit where a word starts or ends (the blank after it).
        std::uint64_t edges = letters ^ ((letters << 1) | (inWord ? 1 : 0));
        while (edges != 0) {
            const auto edge = at + static_cast<std::size_t>(std::countr_zero(edges));
            edges &= edges - 1;
            if (inWord) visit(Word{start, line.substr(start, edge - start)});
            else start = edge;
            inWord = !inWord;
        }
    }
    if (inWord) visit(Word{start, line.substr(start)});
}

// All of them, in order.
[[nodiscard]] std::vector<Word> wordsOf(std::string_view line);
// All of them into `words`, which keeps its room from one call to the next.
void wordsInto(std::string_view line, std::vector<Word>& words);

// Many blanks at a time first: the program pads its text lines with them.
[[nodiscard]] inline std::string_view trimmedRight(std::string_view text)
{
    constexpr std::uint64_t blanks = 0x2020202020202020ull;
    std::size_t end = text.size();
#if defined(__SSE2__)
    while (end >= 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end - 16));
        const auto blankMask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8(' '))));
        // The blanks at the end of the sixteen: the ones from bit 15 down.
        const auto trailing = static_cast<std::size_t>(std::countl_one(blankMask << 16));
        end -= trailing;
        if (trailing < 16) return text.substr(0, end);
    }
#endif
    for (std::uint64_t eight = 0; end >= 8; end -= 8) {
        std::memcpy(&eight, text.data() + end - 8, 8);
        if (eight != blanks) break;
    }
    while (end > 0 && text[end - 1] == ' ') --end;
    return end == 0 ? std::string_view{} : text.substr(0, end);
}

[[nodiscard]] inline std::string_view trimmed(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && text[first] == ' ') ++first;
    return first == text.size() ? std::string_view{} : trimmedRight(text.substr(first));
}

[[nodiscard]] inline bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (upper(text[i]) != upper(start[i])) return false;
    return true;
}

// True for a non-empty text of figures only.
[[nodiscard]] inline bool allDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (char ch : text)
        if (!isDigit(ch)) return false;
    return true;
}
// The value of a text of figures, when it is one and not absurdly long.
[[nodiscard]] inline std::optional<int> parseSmallNumber(std::string_view text)
{
    constexpr std::size_t maxDigits = 9;
    if (!allDigits(text) || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char ch : text) value = value * 10 + (ch - '0');
    return value;
}
