#include "pickup/zip_list.h"

#include <algorithm>

#include "radiogram/text_rules.h"

namespace {

constexpr std::size_t zipLength = 5;

bool isZipItem(std::string_view item)
{
    if (!item.empty() && item.back() == '*') return item.size() >= 4 && item.size() <= 5 && allDigits(item.substr(0, item.size() - 1));
    return item.size() == zipLength && allDigits(item);
}

}  // namespace

ParsedZipList parseZipList(std::string_view list)
{
    ParsedZipList parsed;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = list.find(',', at);
        const std::string_view item = list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        if (!isZipItem(item)) {
            parsed.items.clear();
            parsed.error = refusal("--zip takes zips of 5 figures or prefixes of 3 or 4 figures and '*', separated by "
                                   "commas, not '" + printable(item.empty() ? list : item) + "'");
            return parsed;
        }
        const bool seen = std::any_of(parsed.items.begin(), parsed.items.end(),
                                      [item](const ZipItem& known) { return known.text == item; });
        if (!seen) parsed.items.push_back({std::string(item), item.back() == '*'});
        if (comma == std::string_view::npos) return parsed;
        at = comma + 1;
    }
}

bool zipItemMatches(const ZipItem& item, std::string_view to)
{
    if (!item.prefix) return to == item.text;
    const std::string_view figures = std::string_view(item.text).substr(0, item.text.size() - 1);
    return to.size() == zipLength && allDigits(to) && to.starts_with(figures);
}
