#include "base/text.h"

#include <algorithm>

void appendPrintable(std::string& to, std::string_view text)
{
    constexpr char hex[] = "0123456789ABCDEF";
    while (!text.empty()) {
        const auto plain = std::find_if(text.begin(), text.end(), [](char ch) {
            const auto byte = static_cast<unsigned char>(ch);
            return byte < 0x20 || byte >= 0x7f;
        });
        to.append(text.begin(), plain);
        if (plain == text.end()) return;
        const auto byte = static_cast<unsigned char>(*plain);
        to += "\\x";
        to += hex[byte >> 4];
        to += hex[byte & 0xf];
        text.remove_prefix(static_cast<std::size_t>(plain - text.begin()) + 1);
    }
}

std::string printable(std::string_view text, std::size_t limit)
{
    std::string out;
    out.reserve(std::min(text.size(), limit));
    appendPrintable(out, text.substr(0, std::min(text.size(), limit)));
    if (text.size() > limit) out += "...";
    return out;
}
