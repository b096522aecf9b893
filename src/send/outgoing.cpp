// The lines the sender sends for each record, and the guards that keep
// anything but a line of the message from reaching the board.
#include "send/outgoing.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/text.h"
#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"
#include "screen/keys.h"
#include "radiogram/radiogram.h"

namespace {

// FNV-1a over the bytes, then a finalizer that spreads every input bit
// over all 64 (the low figures taken below depend on all of them).
constexpr std::uint64_t hashStart = 14695981039346656037ULL;

// One FNV-1a step: the byte goes in by xor, then the product wraps modulo 2^64, which unsigned
// arithmetic defines. hashBytes and hashFour share this step, so a record gets the same id by
// either path.
std::uint64_t hashedOn(std::uint64_t hash, char ch)
{
    // The cast matters because a plain char may be signed: a byte of 0x80 or above would be
    // sign-extended, and the same record would then get different ids on different platforms.
    return (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
}

// Each xor-shift and each multiplication by an odd constant can be undone, so two different hashes
// cannot become equal here.
std::uint64_t finished(std::uint64_t hash)
{
    hash ^= hash >> 30;
    hash *= 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 27;
    hash *= 0x94D049BB133111EBULL;
    return hash ^ (hash >> 31);
}

// The form for a single string: deriveBid uses it, and deriveBids uses it for the one to three
// records left over after its groups of four.
std::uint64_t hashBytes(std::string_view bytes)
{
    std::uint64_t hash = hashStart;
    for (const char ch : bytes) hash = hashedOn(hash, ch);
    return finished(hash);
}

// The hashes of four byte strings at once: each byte of one waits for the
// byte before, so four run side by side in about the time of one (kept in
// locals, which the compiler holds in registers).
std::array<std::uint64_t, 4> hashFour(const std::array<std::string_view, 4>& bytes)
{
    // Strings of 300, 120, 500 and 120 bytes run 120 rounds together; the loop over k then
    // finishes the remaining 180, 0, 380 and 0 bytes one string at a time. The results must equal
    // those of hashBytes.
    std::size_t shortest = bytes[0].size();
    for (const std::string_view b : bytes) shortest = std::min(shortest, b.size());
    const char* const b0 = bytes[0].data();
    const char* const b1 = bytes[1].data();
    const char* const b2 = bytes[2].data();
    const char* const b3 = bytes[3].data();
    std::uint64_t h0 = hashStart, h1 = hashStart, h2 = hashStart, h3 = hashStart;
    for (std::size_t i = 0; i < shortest; ++i) {
        h0 = hashedOn(h0, b0[i]);
        h1 = hashedOn(h1, b1[i]);
        h2 = hashedOn(h2, b2[i]);
        h3 = hashedOn(h3, b3[i]);
    }
    std::array<std::uint64_t, 4> hashes{h0, h1, h2, h3};
    for (std::size_t k = 0; k < 4; ++k) {
        for (const char ch : bytes[k].substr(shortest)) hashes[k] = hashedOn(hashes[k], ch);
        hashes[k] = finished(hashes[k]);
    }
    return hashes;
}

// A hash as 12 base-36 figures.
std::string bidOf(std::uint64_t hash)
{
    constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string bid;
    // The lowest figure comes first, and the loop runs on the length, not on the hash, so a small
    // hash is filled up with zeros: 37 gives "110000000000". 36^12 is less than 2^64, so a little
    // of the top of a hash is dropped.
    while (bid.size() < maxBidLength) {
        bid += digits[hash % digits.size()];
        hash /= digits.size();
    }
    return bid;
}

bool isIdCharacter(char ch) { return isDigit(ch) || isUpper(ch) || isLower(ch) || ch == '_' || ch == '-'; }

// Why a line must not go to the board inside a message, or empty.
std::string lineProblem(const FileLine& line, bool isEndLine)
{
    if (holdsControlCode(line.text))
        return "line " + std::to_string(line.number) + " holds a control byte: the board could act on it";
    // The end line is exempt because it is meant to end the message. A text line that did so would
    // cut the message short, and the lines after it would reach the board outside any message.
    if (!isEndLine && endsOrCancelsMessage(line.text))
        return "line " + std::to_string(line.number) + " begins " + printable(line.text.substr(0, 3)) +
               ": the board would end the message there";
    return {};
}

// The first problem found is the one returned. The checks for a subject and an end line come first
// because the loop takes the last line for the end line, and planned reads all of them by
// position.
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

// With room for an id derived later (deriveBids), so that it is one allocation.
std::string sendLineWithBid(const FileRecord& record, std::string_view bid)
{
    const std::string_view line = trimmedRight(record.lines.front().text);
    std::string sent;
    sent.reserve(line.size() + 2 + maxBidLength);
    sent += line;
    if (record.send.hasBulletinId || bid.empty()) return sent;
    sent += ' ';
    sent += bulletinIdMark;
    sent += bid;
    return sent;
}

// The plan of `record`; its derived id too when `bidNow`.
OutgoingRecord planned(const FileRecord& record, std::string_view fileBytes, std::string firstError, bool bidNow)
{
    OutgoingRecord out;
    out.number = record.preamble.number;
    out.zip = record.send.to;
    out.state = record.send.state;
    // This is a view into fileBytes, so the buffer behind it must outlive the record.
    out.bytes = fileBytes.substr(record.begin, record.end - record.begin);
    out.heldBackWhy = std::move(firstError);
    if (out.heldBackWhy.empty()) out.heldBackWhy = recordProblem(record);
    out.heldBack = !out.heldBackWhy.empty();
    // A held-back record leaves here with no id, send line or body; deriveBids passes over it by
    // its flag.
    if (out.heldBack) return out;
    if (record.send.hasBulletinId) out.bid = record.send.bulletinId;
    else if (bidNow) out.bid = deriveBid(record, fileBytes);
    out.sendLine = sendLineWithBid(record, out.bid);
    out.subject = record.lines[subjectLineAt].text;
    const std::size_t firstBodyLine = preambleLineAt;
    // The last line is left out, since it goes to endLine. The test guards the unsigned
    // subtraction, which would wrap around for a record without text lines.
    if (record.lines.size() > firstBodyLine + 1) out.body.reserve(record.lines.size() - firstBodyLine - 1);
    for (std::size_t i = firstBodyLine; i + 1 < record.lines.size(); ++i) out.body.push_back(record.lines[i].text);
    out.endLine = record.lines.back().text;
    return out;
}

}  // namespace

OutgoingRecord outgoingRecord(const FileRecord& record, std::string_view fileBytes, std::string firstError)
{
    return planned(record, fileBytes, std::move(firstError), true);
}

OutgoingRecord outgoingRecordBidLater(const FileRecord& record, std::string_view fileBytes)
{
    return planned(record, fileBytes, {}, false);
}

std::string heldBackWhy(const Finding& error)
{
    std::string text = "line ";
    text += std::to_string(error.line);
    text += ": ";
    appendText(text, error);
    return text;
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
    // Measured on what was written, so "..." counts too. With limit 5 and width 6, "12" is
    // followed by four blanks, while "1234567" becomes "12345..." and one blank.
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
    // An id of "-5" alone is no suffix, since nothing would be left before it. "K3X9Q2M7ZP0A" is
    // cut to ten characters and becomes "K3X9Q2M7ZP-1"; that one becomes "K3X9Q2M7ZP-2", and "-9"
    // goes back to "-1".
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
    // Cutting off the old id leaves the blank before it in place, so a blank is added only when
    // the line does not end with the id.
    if (line.ends_with(tail)) line.resize(line.size() - tail.size());
    else line += " ";
    line += "$" + std::string(bid);
    // Only the first line is replaced, its line end included; the rest follows byte for byte. A
    // record without a newline has no rest.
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
    return bidOf(hashBytes(fileBytes.substr(record.begin, record.end - record.begin)));
}

void deriveBids(std::span<OutgoingRecord> records)
{
    const auto give = [](OutgoingRecord& record, std::uint64_t hash) {
        record.bid = bidOf(hash);
        record.sendLine += ' ';
        record.sendLine += bulletinIdMark;
        record.sendLine += record.bid;
    };
    std::array<OutgoingRecord*, 4> waiting{};
    std::size_t count = 0;
    for (OutgoingRecord& record : records) {
        // Ids already set are kept, so a second call changes nothing. Of six records to fill, four
        // go through hashFour and two are hashed singly after the loop.
        if (record.heldBack || !record.bid.empty()) continue;
        waiting[count++] = &record;
        if (count < waiting.size()) continue;
        const std::array<std::uint64_t, 4> hashes =
            hashFour({waiting[0]->bytes, waiting[1]->bytes, waiting[2]->bytes, waiting[3]->bytes});
        for (std::size_t k = 0; k < waiting.size(); ++k) give(*waiting[k], hashes[k]);
        count = 0;
    }
    for (std::size_t k = 0; k < count; ++k) give(*waiting[k], hashBytes(waiting[k]->bytes));
}
