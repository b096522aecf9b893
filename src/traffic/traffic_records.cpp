#include "traffic/traffic_records.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "radiogram/text_rules.h"

namespace traffic {

namespace {

std::string_view firstLineOf(const FileRecord& record, LineRange range)
{
    return range.count == 0 ? std::string_view{} : trimmed(record.lines[range.first].text);
}

bool allDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// What makes two lines one message: its station, number, time and date filed.
struct MessageMark {
    std::string_view station, number, timeFiled, dateFiled;
};

MessageMark markOf(const Entry& entry)
{
    return {entry.station, entry.number, entry.timeFiled, entry.dateFiled};
}

bool sameMessage(const Entry& line, const MessageMark& mark)
{
    return takesStationNumber(line) && equalsIgnoringCase(line.station, mark.station) && line.number == mark.number &&
           equalsIgnoringCase(line.timeFiled, mark.timeFiled) && line.dateFiled == mark.dateFiled;
}

// Station in capitals and number: what the lines of one message share.
std::string numberKey(std::string_view station, std::string_view number)
{
    std::string key;
    key.reserve(station.size() + 1 + number.size());
    for (const char ch : station) key += upper(ch);
    key += '\n';
    key += number;
    return key;
}

const std::vector<const Entry*>& linesOfNumber(const LoggedNumbers& logged, std::string_view station, std::string_view number)
{
    static const std::vector<const Entry*> none;
    const auto found = logged.byNumber.find(numberKey(station, number));
    return found == logged.byNumber.end() ? none : found->second;
}

}  // namespace

bool logsMessage(const std::vector<Entry>& logged, const Entry& entry)
{
    const MessageMark mark = markOf(entry);
    return std::any_of(logged.begin(), logged.end(), [&mark](const Entry& line) { return sameMessage(line, mark); });
}

LoggedNumbers indexByNumber(const std::vector<Entry>& logged)
{
    LoggedNumbers index;
    for (const Entry& entry : logged) index.byNumber[numberKey(entry.station, entry.number)].push_back(&entry);
    return index;
}

namespace {

bool logsMark(const LoggedNumbers& logged, const MessageMark& mark)
{
    const auto& lines = linesOfNumber(logged, mark.station, mark.number);
    return std::any_of(lines.begin(), lines.end(), [&mark](const Entry* line) { return sameMessage(*line, mark); });
}

}  // namespace

bool logsMessage(const LoggedNumbers& logged, const Entry& entry)
{
    return logsMark(logged, markOf(entry));
}

std::string messageKey(const Entry& entry)
{
    std::string key = numberKey(entry.station, entry.number);
    key += '\n';
    for (const char ch : entry.timeFiled) key += upper(ch);
    key += '\n';
    key += entry.dateFiled;
    return key;
}

std::vector<std::string> namesOf(std::string_view list)
{
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string_view name = trimmed(list.substr(at, comma - at));
        if (!name.empty()) names.emplace_back(name);
        at = comma + 1;
    }
    return names;
}

std::string_view partyOf(std::string_view signature, const Station& station)
{
    const std::string_view name = trimmed(signature);
    if (!station.call.empty() && equalsIgnoringCase(name, trimmed(station.call))) return ownParty;
    for (const std::string& own : station.ownNames)
        if (!trimmed(own).empty() && equalsIgnoringCase(name, trimmed(own))) return ownParty;
    return thirdParty;
}

Entry entryForRecord(const FileRecord& record, std::string_view kind, std::string_view file, std::string_view when,
                     const Station& station)
{
    const Preamble& p = record.preamble;
    Entry entry;
    entry.when = when;
    entry.kind = kind;
    entry.station = p.station;
    entry.number = p.number;
    entry.precedence = p.precedence;
    entry.handling = p.handling;
    entry.check = p.checkText;
    entry.place = p.place;
    entry.timeFiled = p.time;
    entry.dateFiled = p.date;
    entry.zip = record.send.to;
    entry.addressee = firstLineOf(record, record.addressee);
    entry.file = file;
    if (isOriginated(entry)) entry.party = partyOf(firstLineOf(record, record.signature), station);
    return entry;
}

Entry entryForRecordBytes(std::string_view recordBytes, std::string_view kind, std::string_view file,
                          std::string_view when, const Station& station)
{
    const MessageFileView view = readMessageFile(recordBytes);
    if (view.records.empty()) {
        Entry entry;
        entry.when = when;
        entry.kind = kind;
        entry.file = file;
        return entry;
    }
    return entryForRecord(view.records.front(), kind, file, when, station);
}

std::string_view originatedKind(const std::vector<Entry>& logged, std::string_view station, std::string_view number,
                                std::string_view day)
{
    for (const Entry& line : logged)
        if (isOriginated(line) && equalsIgnoringCase(line.station, station) && line.number == number &&
            dayOf(line.when) == day)
            return originatedAgain;
    return originated;
}

std::string filedStamp(const Preamble& preamble, std::string_view otherwise)
{
    const std::string_view time = preamble.time.substr(0, 4);
    const std::string_view date = preamble.date;
    if (!allDigits(time) || time.size() != 4 || !allDigits(date) || date.size() != 6) return std::string(otherwise);
    const int year = (date[0] - '0') * 10 + (date[1] - '0');
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%d-%.2s-%.2sT%.2s:%.2s:00Z", year >= 70 ? 1900 + year : 2000 + year,
                  date.data() + 2, date.data() + 4, time.data(), time.data() + 2);
    return stamp;
}

std::optional<Entry> missingOriginatedFor(const FileRecord& record, const LoggedNumbers& logged,
                                          const Station& station, std::string_view file, std::string_view now)
{
    if (trimmed(station.call).empty() || !record.hasEnd || !readsAsPreamble(record.preamble)) return std::nullopt;
    const Preamble& p = record.preamble;
    if (!equalsIgnoringCase(p.station, trimmed(station.call))) return std::nullopt;
    if (logsMark(logged, {p.station, p.number, p.time, p.date})) return std::nullopt;
    Entry entry = entryForRecord(record, originated, file, filedStamp(p, now), station);
    entry.mark = recoveredMark;
    return entry;
}

std::vector<Entry> missingOriginated(std::string_view fileBytes, const std::vector<Entry>& logged,
                                     const Station& station, std::string_view file, std::string_view now)
{
    std::vector<Entry> missing;
    if (trimmed(station.call).empty()) return missing;  // no record is the station's
    const LoggedNumbers index = indexByNumber(logged);
    std::unordered_set<std::string> taken;
    ItemCursor cursor = cursorOver(fileBytes);
    FileItem item;
    FileRecord record;
    while (readNextItem(cursor, item, record) == ItemRead::item) {
        if (item.kind != ItemKind::record) continue;
        std::optional<Entry> entry = missingOriginatedFor(record, index, station, file, now);
        if (entry && taken.insert(messageKey(*entry)).second) missing.push_back(std::move(*entry));
    }
    return missing;
}

std::optional<NumberReuse> numberReuseOf(const FileRecord& record, const LoggedNumbers& logged)
{
    const Preamble& p = record.preamble;
    if (!record.hasPreamble || !readsAsPreamble(p)) return std::nullopt;
    const auto& lines = linesOfNumber(logged, p.station, p.number);
    if (lines.empty()) return std::nullopt;
    const std::string filed = filedStamp(p, {});
    if (filed.empty()) return std::nullopt;
    for (const Entry* logLine : lines) {
        const Entry& entry = *logLine;
        if (!isOriginated(entry)) continue;
        if (yearOf(entry.when) != yearOf(filed) || dayOf(entry.when) == dayOf(filed)) continue;
        const int line = record.firstLine + (record.hasSubject ? 2 : 1);
        return NumberReuse{line, std::string(p.number), std::string(p.station), std::string(dayOf(entry.when))};
    }
    return std::nullopt;
}

std::vector<Entry> missingReceived(const MessageFileView& inbox, const std::vector<Entry>& logged,
                                   std::string_view inboxPath, std::string_view now)
{
    std::vector<Entry> missing;
    for (const FileRecord& record : inbox.records) {
        if (!record.hasEnd || !record.send.hasBulletinId) continue;
        const std::string_view bid = record.send.bulletinId;
        if (logsBid(logged, received, bid) || logsBid(missing, received, bid)) continue;
        Entry entry = entryForRecord(record, received, inboxPath, now, Station{});
        entry.bid = bid;
        entry.mark = recoveredMark;
        missing.push_back(std::move(entry));
    }
    return missing;
}

}  // namespace traffic
