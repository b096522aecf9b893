// The lines the sender sends for each record, and the guards that keep
// anything but a line of the message from reaching the board.
#include "send/outgoing.h"

#include <algorithm>
#include <cstdint>

#include "base/text.h"
#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"
#include "screen/keys.h"
#include "radiogram/radiogram.h"

namespace {

// FNV-1a over the bytes, then a finalizer that spreads every input bit
// over all 64 (the low figures taken below depend on all of them).
std::uint64_t hashBytes(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char ch : bytes) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 1099511628211ULL;
    }
    hash ^= hash >> 30;
    hash *= 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 27;
    hash *= 0x94D049BB133111EBULL;
    return hash ^ (hash >> 31);
}

bool isIdCharacter(char ch) { return isDigit(ch) || isUpper(ch) || isLower(ch) || ch == '_' || ch == '-'; }

// Why a line must not go to the board inside a message, or empty.
std::string lineProblem(const FileLine& line, bool isEndLine)
{
    if (holdsControlCode(line.text))
        return "line " + std::to_string(line.number) + " holds a control byte: the board could act on it";
    if (!isEndLine && endsOrCancelsMessage(line.text))
        return "line " + std::to_string(line.number) + " begins " + printable(line.text.substr(0, 3)) +
               ": the board would end the message there";
    return {};
}

std::string recordProblem(const FileRecord& record)
{
    if (!record.hasSubject || record.lines.size() < 2) return "the message has no subject line";
    if (!record.hasEnd) return "the message has no /EX line";
    if (record.send.hasBulletinId && !isValidBid(record.send.bulletinId))
        return "the bulletin id " + printable(record.send.bulletinId) +
               " is not 1 to 12 letters, figures, '_' or '-'";
    for (std::size_t i = 0; i < record.lines.size(); ++i)
        if (std::string problem = lineProblem(record.lines[i], i + 1 == record.lines.size()); !problem.empty())
            return problem;
    return {};
}

std::string sendLineWithBid(const FileRecord& record, std::string_view bid)
{
    const std::string_view line = trimmedRight(record.lines.front().text);
    if (record.send.hasBulletinId) return std::string(line);
    return std::string(line) + ' ' + bulletinIdMark + std::string(bid);
}

}  // namespace

OutgoingRecord outgoingRecord(const FileRecord& record, std::string_view fileBytes, std::string firstError)
{
    OutgoingRecord out;
    out.number = record.preamble.number;
    out.zip = record.send.to;
    out.state = record.send.state;
    out.bytes = fileBytes.substr(record.begin, record.end - record.begin);
    out.heldBackWhy = std::move(firstError);
    if (out.heldBackWhy.empty()) out.heldBackWhy = recordProblem(record);
    out.heldBack = !out.heldBackWhy.empty();
    if (out.heldBack) return out;
    out.bid = record.send.hasBulletinId ? std::string(record.send.bulletinId) : deriveBid(record, fileBytes);
    out.sendLine = sendLineWithBid(record, out.bid);
    out.subject = record.lines[subjectLineAt].text;
    for (std::size_t i = preambleLineAt; i + 1 < record.lines.size(); ++i) out.body.push_back(record.lines[i].text);
    out.endLine = record.lines.back().text;
    return out;
}

std::string heldBackWhy(const Finding& error)
{
    std::string text = "line ";
    text += std::to_string(error.line);
    text += ": ";
    appendText(text, error);
    return text;
}

void noteFirstErrors(const std::vector<Finding>& findings, FirstErrors& first)
{
    for (const Finding& finding : findings) {
        if (finding.record == noRecord || finding.severity != Severity::error) continue;
        if (!first.empty() && first.back().first >= finding.record) continue;
        first.emplace_back(finding.record, heldBackWhy(finding));
    }
}

namespace {

// `text` ("-" when empty) as printable text of at most `limit` bytes and
// "...", then blanks up to `width` with one at least.
void appendColumn(std::string& line, std::string_view text, std::size_t limit, std::size_t width)
{
    const std::size_t start = line.size();
    if (text.empty()) text = "-";
    appendPrintable(line, text.substr(0, std::min(text.size(), limit)));
    if (text.size() > limit) line += "...";
    const std::size_t used = line.size() - start;
    line.append(used < width ? width - used : 1, ' ');
}

}  // namespace

void appendRecordColumns(std::string& line, const OutgoingRecord& record)
{
    appendColumn(line, record.number, 5, 6);
    appendColumn(line, record.zip, 6, 7);
    appendColumn(line, record.state, 3, 4);
}

std::string alteredBid(std::string_view bid)
{
    char next = '1';
    if (bid.size() > 2 && bid[bid.size() - 2] == '-' && isDigit(bid.back())) {
        next = bid.back() == '9' ? '1' : static_cast<char>(bid.back() + 1);
        bid.remove_suffix(2);
    }
    return std::string(bid.substr(0, maxBidLength - 2)) + "-" + next;
}

std::string recordWithBid(const OutgoingRecord& record, std::string_view bid)
{
    const std::string tail = "$" + record.bid;
    std::string line = record.sendLine;
    if (line.ends_with(tail)) line.resize(line.size() - tail.size());
    else line += " ";
    line += "$" + std::string(bid);
    const std::size_t end = record.bytes.find('\n');
    const std::string_view rest = end == std::string_view::npos ? std::string_view{} : record.bytes.substr(end + 1);
    return line + std::string(messageLineEnd) + std::string(rest);
}

bool isValidBid(std::string_view bid)
{
    if (bid.empty() || bid.size() > maxBidLength) return false;
    for (const char ch : bid)
        if (!isIdCharacter(ch)) return false;
    return true;
}

std::string deriveBid(const FileRecord& record, std::string_view fileBytes)
{
    std::string bid;
    std::uint64_t hash = hashBytes(fileBytes.substr(record.begin, record.end - record.begin));
    constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    while (bid.size() < maxBidLength) {
        bid += digits[hash % digits.size()];
        hash /= digits.size();
    }
    return bid;
}

std::vector<OutgoingRecord> planOutgoing(const MessageFileView& file, std::string_view fileBytes,
                                         const std::vector<Finding>& findings)
{
    std::vector<OutgoingRecord> outgoing;
    outgoing.reserve(file.records.size());
    FirstErrors errors;
    noteFirstErrors(findings, errors);
    std::size_t nextError = 0;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        std::string why;
        if (nextError < errors.size() && errors[nextError].first == i) why = std::move(errors[nextError++].second);
        outgoing.push_back(outgoingRecord(file.records[i], fileBytes, std::move(why)));
    }
    return outgoing;
}
