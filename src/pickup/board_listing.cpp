#include "pickup/board_listing.h"

#include <algorithm>
#include <vector>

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

namespace {

// The words of `line` from `at` on, split at runs of blanks.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// What follows the `count`th word of `line`, the last of them padded to
// `width`, after one blank.
std::string restAfterWords(std::string_view line, std::size_t count, std::size_t width = 0)
{
    std::size_t at = 0;
    std::size_t start = 0;
    for (std::size_t n = 0; n < count; ++n) {
        while (at < line.size() && line[at] == ' ') ++at;
        start = at;
        while (at < line.size() && line[at] != ' ') ++at;
    }
    at = std::max(at, start + width);
    return at + 1 < line.size() ? std::string(line.substr(at + 1)) : std::string();
}

bool isMonth(std::string_view text)
{
    constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (const std::string_view month : months)
        if (text == month) return true;
    return false;
}

std::optional<ListedMessage> bpqListingLine(std::string_view line)
{
    constexpr std::size_t typeColumn = 14;
    if (line.size() < 30 || line[6] != ' ' || line[13] != ' ' || line[16] != ' ') return std::nullopt;
    const std::string_view posted = line.substr(7, 6);
    const std::optional<int> number = parseSmallNumber(trimmed(line.substr(0, 6)));
    if (!number || *number <= 0 || posted[2] != '-' || !allDigits(posted.substr(0, 2)) || !isMonth(posted.substr(3)))
        return std::nullopt;
    const std::vector<std::string_view> words = wordsOf(line.substr(typeColumn + 2));
    if (words.size() < 3) return std::nullopt;
    const std::optional<int> size = parseSmallNumber(words[0]);
    if (!size) return std::nullopt;
    ListedMessage message;
    message.number = *number;
    message.type = line[typeColumn];
    message.status = line[typeColumn + 1];
    message.size = *size;
    message.to = std::string(words[1]);
    message.posted = std::string(posted);
    std::size_t next = 2;
    if (words[next].starts_with('@')) message.route = std::string(words[next++].substr(1));
    if (next >= words.size()) return std::nullopt;
    message.from = std::string(words[next]);
    message.subject = restAfterWords(line.substr(typeColumn + 2), next + 1, 6);
    return message;
}

std::optional<ListedMessage> jnosListingLine(std::string_view line)
{
    if (line.size() < 4 || (line[0] != '>' && line[0] != ' ') || line[1] != ' ' || line[3] != ' ') return std::nullopt;
    const std::vector<std::string_view> words = wordsOf(line.substr(3));
    if (words.size() < 6) return std::nullopt;
    const std::optional<int> number = parseSmallNumber(words[0]);
    const std::optional<int> size = parseSmallNumber(words[5]);
    const std::size_t at = words[1].find('@');
    if (!number || *number <= 0 || !size || !isMonth(words[3]) || !parseSmallNumber(words[4]) || at == std::string::npos)
        return std::nullopt;
    ListedMessage message;
    message.number = *number;
    message.type = 'T';
    message.status = line[2];
    message.size = *size;
    message.to = std::string(words[1].substr(0, at));
    message.route = std::string(words[1].substr(at + 1));
    message.from = std::string(words[2]);
    message.posted = std::string(words[3]) + " " + std::string(words[4]);
    message.subject = restAfterWords(line.substr(3), 6);
    return message;
}

}  // namespace

std::optional<ListedMessage> parseListingLine(std::string_view line, BoardKind kind)
{
    switch (kind) {
    case BoardKind::bpq: return bpqListingLine(line);
    case BoardKind::jnos: return jnosListingLine(line);
    default: return parseListingLine(line);
    }
}
