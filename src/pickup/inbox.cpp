#include "pickup/inbox.h"

#include <algorithm>

#include "radiogram/message_format.h"
#include "radiogram/radiogram.h"
#include "base/text.h"

namespace {

void addLine(std::string& bytes, std::string_view line)
{
    bytes += line;
    bytes += messageLineEnd;
}

std::string sendLineOf(const ReadMessage& message)
{
    return std::string(sendLineStart) + message.zip + ' ' + routeMark + ' ' + message.route + ' ' + bulletinIdMark +
           message.bid;
}

}  // namespace

void dropSendersEnd(ReadMessage& message)
{
    if (message.body.empty() || !message.body.back().ends_with(endOfFileMark)) return;
    message.body.back().pop_back();
    if (message.body.back().empty()) message.body.pop_back();
}

std::string inboxBody(const ReadMessage& message)
{
    std::string body;
    for (const std::string& line : message.body) addLine(body, line);
    return body;
}

std::string inboxRecord(const ReadMessage& message)
{
    std::string record;
    addLine(record, sendLineOf(message));
    addLine(record, message.subject);
    record += inboxBody(message);
    addLine(record, messageEndLine);
    return record;
}

std::string_view recordBody(const FileRecord& record, std::string_view fileBytes)
{
    constexpr std::size_t bodyAt = subjectLineAt + 1;
    if (!record.hasEnd || record.lines.size() <= bodyAt) return {};
    const std::size_t begin = record.lines[bodyAt].begin;
    return fileBytes.substr(begin, record.lines.back().begin - begin);
}

std::string inboxRecordProblem(const ReadMessage& message, std::string_view record)
{
    for (std::size_t i = 0; i < message.body.size(); ++i) {
        if (endsOrCancelsMessage(message.body[i]))
            return "its text line " + std::to_string(i + 1) + " would end or cancel the message on a board";
        if (message.body[i].find(endOfFileMark) != std::string::npos)
            return "its text line " + std::to_string(i + 1) + " holds a Ctrl-Z, where a board would end the message";
    }
    const MessageFileView view = readMessageFile(record);
    const bool one = view.records.size() == 1 && view.items.size() == 1;
    if (!one || !view.records[0].hasEnd)
        return "its text holds a line that would end the record, or start another one, in the inbox";
    const FileRecord& read = view.records[0];
    const bool sameFields = read.send.to == message.zip && read.send.route == message.route &&
                            read.send.hasBulletinId && read.send.bulletinId == message.bid && read.subject == message.subject;
    if (!sameFields) return "its To field, route, id or subject would not read back the same from the inbox";
    if (recordBody(read, record) != inboxBody(message)) return "its text would not read back the same from the inbox";
    return {};
}

TakeDecision decideTake(std::string_view inboxBytes, std::string_view bid, std::string_view body)
{
    const MessageFileView view = readMessageFile(inboxBytes);
    bool sameId = false;
    for (const FileRecord& record : view.records) {
        if (!record.send.hasBulletinId || record.send.bulletinId != bid) continue;
        if (recordBody(record, inboxBytes) == body) return TakeDecision::killOnly;
        sameId = true;
    }
    return sameId ? TakeDecision::storeConflict : TakeDecision::store;
}

std::string inboxLogPathOf(std::string_view inboxPath) { return sideFileOf(inboxPath, inboxLogSuffix); }

std::string inboxLogLine(const LogFacts& facts, const ReadMessage& message)
{
    const std::string fields[] = {
        printable(facts.takenAt), printable(facts.board), std::to_string(message.number), printable(message.bid),
        printable(message.from),  printable(message.zip), printable(message.route),         printable(message.posted),
        std::to_string(facts.listedSize),
    };
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty()) line += '\t';
        line += field;
    }
    return line + "\n";
}

bool logHoldsLine(std::string_view log, const ReadMessage& message)
{
    // The board's number and the id, the third and fourth fields.
    const std::string key = "\t" + std::to_string(message.number) + "\t" + printable(message.bid) + "\t";
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const std::string_view line = log.substr(at, end - at);
        const std::size_t second = line.find('\t', line.find('\t') + 1);
        if (second != std::string_view::npos && line.substr(second).starts_with(key)) return true;
        at = end + 1;
    }
    return false;
}
