#include "base/text.h"

#include <algorithm>

std::string printable(std::string_view text, std::size_t limit)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(std::min(text.size(), limit));
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += static_cast<char>(byte);
            continue;
        }
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0xf];
    }
    if (text.size() > limit) out += "...";
    return out;
}
