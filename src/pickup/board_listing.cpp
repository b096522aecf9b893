#include "pickup/board_listing.h"

#include "radiogram/text_rules.h"

namespace {

struct Column {
    std::size_t at;
    std::size_t width;
};

constexpr Column numberColumn{0, 7};
constexpr std::size_t typeColumn = 7;
constexpr std::size_t statusColumn = 8;
constexpr Column sizeColumn{11, 6};
constexpr Column toColumn{18, 6};
constexpr Column routeColumn{24, 7};
constexpr Column fromColumn{32, 6};
constexpr Column postedColumn{39, 9};
constexpr std::size_t subjectColumn = 49;

std::string_view field(std::string_view line, Column column) { return trimmed(line.substr(column.at, column.width)); }

// The columns between the fields hold blanks only.
bool gapsAreBlank(std::string_view line)
{
    constexpr std::size_t gaps[] = {17, 31, 38, 48};
    for (const std::size_t gap : gaps)
        if (gap < line.size() && line[gap] != ' ') return false;
    return true;
}

bool isPosted(std::string_view text)
{
    return text.size() == 9 && allDigits(text.substr(0, 4)) && text[4] == '/' && allDigits(text.substr(5));
}

}  // namespace

std::optional<ListedMessage> parseListingLine(std::string_view line)
{
    if (line.size() < postedColumn.at + postedColumn.width || !gapsAreBlank(line))
        return std::nullopt;
    const std::optional<int> number = parseSmallNumber(field(line, numberColumn));
    const std::optional<int> size = parseSmallNumber(field(line, sizeColumn));
    const std::string_view route = field(line, routeColumn);
    const std::string_view posted = field(line, postedColumn);
    if (!number || *number <= 0 || !size || !isPosted(posted)) return std::nullopt;
    if (!route.empty() && !route.starts_with('@')) return std::nullopt;
    ListedMessage message;
    message.number = *number;
    message.type = line[typeColumn];
    message.status = line[statusColumn];
    message.size = *size;
    message.to = std::string(field(line, toColumn));
    message.route = std::string(route.empty() ? route : route.substr(1));
    message.from = std::string(field(line, fromColumn));
    message.posted = std::string(posted);
    if (line.size() > subjectColumn) message.subject = std::string(line.substr(subjectColumn));
    return message;
}
