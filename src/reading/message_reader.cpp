// The reader of a message file into records and the lines between them.
// It walks the lines once: a send line opens a
// record, its "/EX" line closes it, every other line outside a record is an
// item of its own. The parts of a record are found by their structure, so
// records other programs or hand edits wrote are read too.
#include "reading/message_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "radiogram/radiogram.h"
#include "radiogram/message_format.h"
#include "radiogram/record_lines.h"
#include "base/text.h"
#include "reading/byte_classes.h"

namespace {

// Hands out the lines of a window of the file one after the other. A line
// that does not end inside a window that is not the last is not handed out.
struct LineCursor {
    std::string_view bytes;
    std::size_t base = 0;
    bool final = true;
    std::size_t at = 0;
    int number = 0;
    bool incomplete = false;  // the last call stopped at a line the window cuts

    [[nodiscard]] bool next(FileLine& line)
    {
        if (at >= bytes.size()) {
            incomplete = !final;
            return false;
        }
        const ScannedLine scanned = scanLine(bytes, at);
        const bool found = scanned.lineFeed < bytes.size();
        if (!found && !final) {
            incomplete = true;
            return false;
        }
        line.number = ++number;
        line.begin = base + at;
        line.classes = scanned.classes;
        std::size_t end = bytes.size();
        if (!found) {
            line.text = bytes.substr(at);
            line.ending = LineEnd::none;
        } else {
            const std::size_t lf = scanned.lineFeed;
            const bool cr = lf > at && bytes[lf - 1] == '\r';
            end = lf + 1;
            line.text = bytes.substr(at, lf - at - (cr ? 1 : 0));
            line.ending = cr ? LineEnd::crlf : LineEnd::lf;
        }
        line.end = base + end;
        at = end;
        return true;
    }
};

// The first byte first: asked of every line, and most do not begin with S.
bool isSendLine(std::string_view text, bool insideRecord)
{
    return !text.empty() && upper(text[0]) == 'S' && readsAsSendLine(text, insideRecord);
}

bool isEndLine(std::string_view text)
{
    return !text.empty() && text[0] == '/' && equalsIgnoringCase(trimmedRight(text), messageEndLine);
}

bool isBlankLine(const FileLine& line)
{
    return isBlank(line.text);
}

// A line that is neither addressee, text nor signature: a blank one, or an
// operator's note ("OP NOTE ...", "Operator's note: ...").
bool isAsideLine(const FileLine& line)
{
    return isBlankLine(line) || isOperatorNote(line.text);
}

// `range` without the blank lines and notes at its two ends.
LineRange withoutBlankEdges(const std::vector<FileLine>& lines, LineRange range)
{
    while (range.count > 0 && isAsideLine(lines[range.first])) ++range.first, --range.count;
    while (range.count > 0 && isAsideLine(lines[range.first + range.count - 1])) --range.count;
    return range;
}

LineRange between(std::size_t first, std::size_t end)
{
    return {first, end > first ? end - first : 0};
}

// A header line a board puts at the top of a message it delivers:
// "R:270102/1530Z @:N0CALL.#OH.USA.NOAM #:1234 Z:45000".
bool isBoardHeaderLine(std::string_view text)
{
    return text.size() > 2 && (text[0] == 'R' || text[0] == 'r') && text[1] == ':' && isDigit(text[2]);
}

// A phone line: 7 to 10 figures among blanks, hyphens, brackets and
// points, or UNKNOWN.
bool isPhoneLine(std::string_view text)
{
    text = trimmed(text);
    if (equalsIgnoringCase(text, "UNKNOWN")) return true;
    const auto figures = std::count_if(text.begin(), text.end(), [](char ch) { return isDigit(ch); });
    return isPhoneLike(text) && figures >= 7 && figures <= 10;
}

// A town line: it ends with a state and a zip ("CENTERVILLE OH 45000").
bool isTownLine(std::string_view text)
{
    const std::string_view line = trimmedRight(text);
    const std::size_t lastBlank = line.rfind(' ');
    if (lastBlank == std::string_view::npos) return false;
    const std::string_view zip = line.substr(lastBlank + 1);
    return isDigit(zip[0]) && !stateOfTownLine(line).empty();
}

// Where an addressee of one to six lines from `from` ends: after its phone
// line, or with no phone after its town line. Nothing when neither is there.
std::optional<std::size_t> addresseeEnd(const FileRecord& record, std::size_t from, std::size_t bodyEnd)
{
    constexpr std::size_t addresseeMost = 6;
    std::optional<std::size_t> town;
    for (std::size_t i = from; i < bodyEnd && i < from + addresseeMost; ++i) {
        const std::string_view text = record.lines[i].text;
        if (isBreakLine(text)) break;
        if (isPhoneLine(text)) return i + 1;
        if (isTownLine(text)) town = i + 1;
    }
    return town;
}

// The text and the signature from `textAt` on, when only the last line can
// be told apart: it is the signature.
void splitTextAndSignature(FileRecord& record, std::size_t textAt, std::size_t bodyEnd)
{
    const LineRange tail = withoutBlankEdges(record.lines, between(textAt, bodyEnd));
    if (tail.count == 0) return;
    record.text = {tail.first, tail.count - 1};
    record.signature = {tail.first + tail.count - 1, 1};
}

void splitSignatureAndReturn(FileRecord& record, std::size_t from, std::size_t bodyEnd)
{
    const LineRange tail = withoutBlankEdges(record.lines, between(from, bodyEnd));
    if (tail.count == 0) return;
    record.signature = {tail.first, 1};
    record.returnLines = {tail.first + 1, tail.count - 1};
}

// "BT" lines separate addressee, text and signature, as on a radiogram form.
bool splitAtBreaks(FileRecord& record, std::size_t from, std::size_t bodyEnd)
{
    std::size_t breaks[2] = {};
    std::size_t found = 0;
    for (std::size_t i = from; i < bodyEnd && found < 2; ++i)
        if (isBreakLine(record.lines[i].text)) breaks[found++] = i;
    if (found == 0) return false;
    record.addressee = withoutBlankEdges(record.lines, between(from, breaks[0]));
    if (found == 1) {
        splitTextAndSignature(record, breaks[0] + 1, bodyEnd);
        return true;
    }
    record.text = withoutBlankEdges(record.lines, between(breaks[0] + 1, breaks[1]));
    splitSignatureAndReturn(record, breaks[1] + 1, bodyEnd);
    return true;
}

// The program's own layout: four addressee lines (or as many as end at a
// phone or town line), text lines of exactly 78 characters, the signature
// and up to three return lines. A record whose check is 0 has no text lines
// and is read the same way.
bool splitAsSavedWith(FileRecord& record, std::size_t from, std::size_t bodyEnd, std::size_t addresseeLines)
{
    if (bodyEnd < from + addresseeLines + 1) return false;
    std::size_t textAt = from + addresseeLines;
    while (textAt < bodyEnd && isOperatorNote(record.lines[textAt].text)) ++textAt;
    std::size_t textEnd = textAt;
    while (textEnd < bodyEnd && record.lines[textEnd].text.size() == savedTextLineLength) ++textEnd;
    const bool noText = record.preamble.check == 0;
    if (textEnd == textAt && !noText) return false;
    const std::size_t tail = bodyEnd - textEnd;
    if (tail < 1 || tail > 4) return false;
    record.addressee = {from, addresseeLines};
    record.text = between(textAt, textEnd);
    record.signature = {textEnd, 1};
    record.returnLines = between(textEnd + 1, bodyEnd);
    return true;
}

bool splitAsSaved(FileRecord& record, std::size_t from, std::size_t bodyEnd)
{
    constexpr std::size_t savedAddresseeLines = addresseeLineCount;
    if (splitAsSavedWith(record, from, bodyEnd, savedAddresseeLines)) return true;
    const std::optional<std::size_t> end = addresseeEnd(record, from, bodyEnd);
    return end && *end - from != savedAddresseeLines && splitAsSavedWith(record, from, bodyEnd, *end - from);
}

// Blank lines between addressee, text and signature, as the preview shows.
bool splitAtBlankLines(FileRecord& record, std::size_t from, std::size_t bodyEnd)
{
    const LineRange body = withoutBlankEdges(record.lines, between(from, bodyEnd));
    std::size_t firstGap = body.first;
    while (firstGap < body.first + body.count && !isBlankLine(record.lines[firstGap])) ++firstGap;
    if (firstGap == body.first + body.count) return false;
    std::size_t lastGap = body.first + body.count - 1;
    while (!isBlankLine(record.lines[lastGap])) --lastGap;
    record.addressee = withoutBlankEdges(record.lines, between(body.first, firstGap));
    if (lastGap == firstGap || withoutBlankEdges(record.lines, between(firstGap, lastGap)).count == 0) {
        splitTextAndSignature(record, firstGap, body.first + body.count);
        return true;
    }
    record.text = withoutBlankEdges(record.lines, between(firstGap, lastGap));
    splitSignatureAndReturn(record, lastGap + 1, body.first + body.count);
    return true;
}

// `bodyAt`: the line after the preamble.
void splitBody(FileRecord& record, std::size_t bodyAt, std::size_t bodyEnd)
{
    // The closing AR and notes after the signature belong to no part; an
    // empty signature line before them stays one.
    for (std::size_t last = bodyEnd; last > bodyAt;) {
        --last;
        if (isBlankLine(record.lines[last])) continue;
        if (!isOperatorNote(record.lines[last].text) && !isClosingLine(record.lines[last].text)) break;
        bodyEnd = last;
    }
    if (bodyEnd <= bodyAt) return;
    // The program's own layout first: its text may hold a line "BT".
    if (splitAsSaved(record, bodyAt, bodyEnd)) return;
    if (splitAtBreaks(record, bodyAt, bodyEnd)) return;
    if (splitAtBlankLines(record, bodyAt, bodyEnd)) return;
    // Lines one after the other: the addressee ends at its phone or town line.
    const std::size_t end = addresseeEnd(record, bodyAt, bodyEnd).value_or(std::min(bodyEnd, bodyAt + 4));
    record.addressee = between(bodyAt, end);
    splitTextAndSignature(record, end, bodyEnd);
}

void parseRecord(FileRecord& record, std::vector<Word>& words)
{
    const auto& lines = record.lines;
    record.send = parseSendLine(lines[sendLineAt].text);
    const std::size_t bodyEnd = record.hasEnd ? lines.size() - 1 : lines.size();
    if (bodyEnd > subjectLineAt) {
        record.hasSubject = true;
        record.subject = lines[subjectLineAt].text;
    }
    // A board that delivers the message puts its R: lines, and some a blank
    // line, between the subject and the preamble.
    std::size_t at = preambleLineAt;
    while (at < bodyEnd && isBoardHeaderLine(lines[at].text)) ++at;
    record.boardLines = between(preambleLineAt, at);
    while (at < bodyEnd && isBlankLine(lines[at])) ++at;
    record.preambleAt = at < bodyEnd ? at : preambleLineAt;
    if (bodyEnd > record.preambleAt) {
        record.preamble = parsePreamble(lines[record.preambleAt].text, words);
        // A personal message has no preamble: its third line is text.
        record.hasPreamble = isNtsTraffic(record.send) || readsAsPreamble(record.preamble);
        if (!record.hasPreamble) {
            record.preamble = Preamble{};
            record.preambleAt = preambleLineAt;
        }
    }
    splitBody(record, record.preambleAt + 1, bodyEnd);
}

// The record that starts with `first`: its lines up to its "/EX" line, the
// next send line or the end of the file. The cursor is left at the line
// after it. False when the window ends before the record is known to end.
bool readRecord(LineCursor& cursor, const FileLine& first, bool sendLineFollows, std::vector<Word>& words, FileRecord& record)
{
    std::vector<FileLine> lines = std::move(record.lines);
    lines.assign(1, first);
    record = FileRecord{};
    for (;;) {
        const std::size_t lineAt = cursor.at;
        // Read where it is kept: a copy of a line just written field by
        // field would wait for those writes.
        FileLine& line = lines.emplace_back();
        if (!cursor.next(line)) {
            lines.pop_back();
            record.lines = std::move(lines);
            if (cursor.incomplete) return false;
            record.endsFile = !sendLineFollows;
            break;
        }
        if (isSendLine(line.text, true)) {
            lines.pop_back();
            cursor.at = lineAt;
            --cursor.number;
            record.lines = std::move(lines);
            break;
        }
        if (isEndLine(line.text)) {
            record.hasEnd = true;
            record.lines = std::move(lines);
            break;
        }
    }
    record.firstLine = record.lines.front().number;
    record.lastLine = record.lines.back().number;
    record.begin = record.lines.front().begin;
    record.end = record.lines.back().end;
    parseRecord(record, words);
    return true;
}

ItemKind kindOfOutsideLine(const FileLine& line)
{
    if (isLogOffLine(line.text)) return ItemKind::logOff;
    if (trimmed(line.text).empty()) return ItemKind::blank;
    const bool padding = line.ending == LineEnd::none &&
                         line.text.find_first_not_of(endOfFileMark) == std::string_view::npos;
    return padding ? ItemKind::padding : ItemKind::command;
}

}  // namespace

ItemRead readNextItem(ItemCursor& cursor, FileItem& item, FileRecord& record)
{
    LineCursor lines{cursor.bytes, cursor.base, cursor.final, cursor.at, cursor.lineNumber};
    FileLine line;
    if (!lines.next(line)) return lines.incomplete ? ItemRead::needMore : ItemRead::end;
    if (isSendLine(line.text, false)) {
        if (!readRecord(lines, line, cursor.sendLineFollows, cursor.words, record)) return ItemRead::needMore;
        item = {ItemKind::record, 0, record.firstLine, record.lastLine, record.begin, record.end, {}};
    } else {
        item = {kindOfOutsideLine(line), 0, line.number, line.number, line.begin, line.end, line.text};
    }
    cursor.at = lines.at;
    cursor.lineNumber = lines.number;
    return ItemRead::item;
}

MessageFileView readMessageFile(std::string_view bytes)
{
    // About the size of a saved record, so that the vectors seldom move.
    constexpr std::size_t bytesPerRecord = 300;
    MessageFileView file;
    file.records.reserve(bytes.size() / bytesPerRecord + 1);
    file.items.reserve(bytes.size() / bytesPerRecord + 1);
    ItemCursor cursor = cursorOver(bytes);
    FileItem item;
    FileRecord record;
    while (readNextItem(cursor, item, record) == ItemRead::item) {
        if (item.kind == ItemKind::record) {
            item.record = file.records.size();
            file.records.push_back(record);
        }
        file.items.push_back(item);
    }
    file.lineCount = cursor.lineNumber;
    return file;
}

std::size_t lastRecordStart(std::string_view bytes)
{
    std::size_t end = bytes.rfind('\n');
    while (end != std::string_view::npos && end > 0) {
        const std::size_t lineEnd = end;
        const std::size_t before = bytes.rfind('\n', lineEnd - 1);
        if (before == std::string_view::npos) return 0;
        const std::size_t start = before + 1;
        std::string_view text = bytes.substr(start, lineEnd - start);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (isSendLine(text, true)) return start;
        end = before;
    }
    return 0;
}

std::size_t lastCutOutsideRecords(std::string_view bytes)
{
    const std::size_t lastEnd = bytes.rfind('\n');
    if (lastEnd == std::string_view::npos) return 0;
    for (std::size_t end = lastEnd + 1; end > 0;) {
        const std::size_t before = end >= 2 ? bytes.rfind('\n', end - 2) : std::string_view::npos;
        const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
        std::string_view text = bytes.substr(start, end - 1 - start);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (isEndLine(text)) break;
        if (isSendLine(text, false)) return 0;
        end = start;
    }
    return lastEnd + 1;
}

std::span<const FileLine> linesOf(const FileRecord& record, LineRange range)
{
    return std::span<const FileLine>(record.lines).subspan(range.first, range.count);
}

bool isInboxLog(std::string_view bytes)
{
    static constexpr std::string_view shape = "0000-00-00T00:00:00Z\t";
    if (bytes.size() < shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = bytes[i] >= '0' && bytes[i] <= '9';
        if (shape[i] == '0' ? !digit : bytes[i] != shape[i]) return false;
    }
    const std::string_view first = bytes.substr(0, bytes.find('\n'));
    return std::count(first.begin(), first.end(), '\t') >= 8;
}
