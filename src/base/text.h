// Small rules over texts that more than one layer uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Codes below 32 and 127: a terminal or the bulletin board acts on them, so
// they are commands or refused, never stored as typed text.
[[nodiscard]] constexpr bool isControlCode(std::uint8_t c) { return c < 32 || c == 127; }

[[nodiscard]] constexpr bool holdsControlCode(std::string_view text)
{
    for (const char ch : text)
        if (isControlCode(static_cast<std::uint8_t>(ch))) return true;
    return false;
}

// True when the text is empty or holds blanks only. Inline: the check of a
// message file asks it of every line.
[[nodiscard]] inline bool isBlank(std::string_view s)
{
    for (const char ch : s)
        if (ch != ' ') return false;
    return true;
}

// True when both texts hold the same letters, upper or lower case alike
// (ASCII letters; other bytes must be equal). Inline: the check of a
// message file asks it of many words.
[[nodiscard]] inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    const auto upper = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// `text` with every byte outside printable ASCII written as \xNN (capital
// hex digits) and anything past `limit` bytes left out ("..."), so that no
// byte of a file, a file name, an argument or a board's answer reaches the
// terminal as a control sequence.
[[nodiscard]] std::string printable(std::string_view text, std::size_t limit = std::string_view::npos);
// printable(text) appended to `to`.
void appendPrintable(std::string& to, std::string_view text);

// `text` and blanks up to `width`, with one blank after it at least: a
// column of a report line.
[[nodiscard]] inline std::string padded(std::string text, std::size_t width)
{
    text.resize(text.size() < width ? width : text.size() + 1, ' ');
    return text;
}
