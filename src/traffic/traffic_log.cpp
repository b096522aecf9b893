#include "traffic/traffic_log.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/text.h"

namespace traffic {

namespace {

struct Column {
    std::string_view name;
    std::string Entry::*field;
};

// The fields in the order this program writes them.
constexpr std::array<Column, 23> columns = {{
    {"when", &Entry::when},
    {"kind", &Entry::kind},
    {"mark", &Entry::mark},
    {"station", &Entry::station},
    {"number", &Entry::number},
    {"precedence", &Entry::precedence},
    {"handling", &Entry::handling},
    {"check", &Entry::check},
    {"place", &Entry::place},
    {"time-filed", &Entry::timeFiled},
    {"date-filed", &Entry::dateFiled},
    {"zip", &Entry::zip},
    {"addressee", &Entry::addressee},
    {"party", &Entry::party},
    {"from", &Entry::from},
    {"inbox-id", &Entry::inboxId},
    {"file", &Entry::file},
    {"board", &Entry::board},
    {"board-number", &Entry::boardNumber},
    {"bid", &Entry::bid},
    {"link", &Entry::link},
    {"radio", &Entry::radio},
    {"how", &Entry::how},
}};

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos) return fields;
        at = tab + 1;
    }
}

// For each field of a stored line, the entry's field it fills (none for
// a name this program does not know).
using FieldMap = std::vector<std::string Entry::*>;

FieldMap mapOf(const std::vector<std::string_view>& names)
{
    FieldMap map;
    for (std::string_view name : names) {
        std::string Entry::*field = nullptr;
        for (const Column& column : columns)
            if (column.name == name) field = column.field;
        map.push_back(field);
    }
    // A log begun by an earlier version names fewer fields: the lines this
    // version adds carry the later ones after them.
    const bool ownPrefix = names.size() < columns.size() &&
                           std::equal(names.begin(), names.end(), columns.begin(),
                                      [](std::string_view name, const Column& column) { return name == column.name; });
    if (ownPrefix)
        for (std::size_t i = names.size(); i < columns.size(); ++i) map.push_back(columns[i].field);
    return map;
}

FieldMap ownMap()
{
    FieldMap map;
    for (const Column& column : columns) map.push_back(column.field);
    return map;
}

bool sameCall(std::string_view a, std::string_view b) { return !a.empty() && equalsIgnoringCase(a, b); }

int wholeNumber(std::string_view number)
{
    const std::string text(number);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || value < 0 || value > 1e6) return 0;
    return static_cast<int>(value);
}

}  // namespace

std::string headerLine()
{
    std::string line;
    for (const Column& column : columns) {
        if (!line.empty()) line += '\t';
        line += column.name;
    }
    return line + "\n";
}

std::string escapeField(std::string_view field)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            out += c;
            continue;
        }
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0xf];
    }
    return out;
}

std::string unescapeField(std::string_view stored)
{
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 3 < stored.size() && stored[i + 1] == 'x') {
            const int high = hexValue(stored[i + 2]);
            const int low = hexValue(stored[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

std::string formatLine(const Entry& entry)
{
    std::string line;
    for (const Column& column : columns) {
        if (column.field != columns.front().field) line += '\t';
        line += escapeField(entry.*column.field);
    }
    return line + "\n";
}

LogView parseLog(std::string_view text)
{
    LogView view;
    FieldMap map = ownMap();
    bool first = true;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;  // cut off while written
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::vector<std::string_view> fields = splitTabs(line);
        // No stored line has "kind" as its kind: a first line with it names the fields.
        if (first && std::find(fields.begin(), fields.end(), "kind") != fields.end()) {
            map = mapOf(fields);
            first = false;
            continue;
        }
        first = false;
        if (line.empty()) continue;
        Entry entry;
        for (std::size_t i = 0; i < fields.size() && i < map.size(); ++i)
            if (map[i] != nullptr) entry.*map[i] = unescapeField(fields[i]);
        view.entries.push_back(std::move(entry));
        view.lines.emplace_back(line);
    }
    return view;
}

std::string utcStamp(std::time_t seconds)
{
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string_view yearOf(std::string_view when) { return when.size() >= 4 ? when.substr(0, 4) : std::string_view{}; }
std::string_view monthOf(std::string_view when) { return when.size() >= 7 ? when.substr(0, 7) : std::string_view{}; }
std::string_view dayOf(std::string_view when) { return when.size() >= 10 ? when.substr(0, 10) : std::string_view{}; }

bool isOriginated(const Entry& entry) { return entry.kind == originated || entry.kind == originatedAgain; }

bool takesStationNumber(const Entry& entry) { return isOriginated(entry) || entry.kind == service; }

const Entry* findNumberUse(const std::vector<Entry>& entries, std::string_view station, std::string_view number,
                           std::string_view year)
{
    for (const Entry& entry : entries)
        if (takesStationNumber(entry) && sameCall(entry.station, station) && entry.number == number &&
            yearOf(entry.when) == year)
            return &entry;
    return nullptr;
}

int nextNumber(const std::vector<Entry>& entries, std::string_view station, std::string_view year)
{
    int highest = 0;
    for (const Entry& entry : entries)
        if (takesStationNumber(entry) && sameCall(entry.station, station) && yearOf(entry.when) == year)
            highest = std::max(highest, wholeNumber(entry.number));
    return highest >= 999 ? 1 : highest + 1;
}

bool logsBid(const std::vector<Entry>& entries, std::string_view kind, std::string_view bid)
{
    for (const Entry& entry : entries)
        if (entry.kind == kind && !bid.empty() && entry.bid == bid) return true;
    return false;
}

}  // namespace traffic
