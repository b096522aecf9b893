// The reader of a message file into records and the lines between them.
// It walks the lines once: a send line opens a
// record, its "/EX" line closes it, every other line outside a record is an
// item of its own. The parts of a record are found by their structure, so
// records other programs or hand edits wrote are read too.
#include "check/message_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/radiogram.h"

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
        const void* found = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
        if (found == nullptr && !final) {
            incomplete = true;
            return false;
        }
        line.number = ++number;
        line.begin = base + at;
        std::size_t end = bytes.size();
        if (found == nullptr) {
            line.text = bytes.substr(at);
            line.ending = LineEnd::none;
        } else {
            const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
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

// A line the board takes as a send command. Inside a record only a full
// "command to @ route" counts, so that a town line such as "ST LOUIS MO"
// stays part of the message.
bool isSendLine(std::string_view text, bool insideRecord)
{
    if (text.empty() || (text[0] != 'S' && text[0] != 's')) return false;
    const Word first = nextWord(text);
    if (nextWord(text, first.at + first.text.size()).text.empty()) return false;
    const std::string_view command = first.text;
    if (!equalsIgnoringCase(command, "S") && !equalsIgnoringCase(command, "SP") &&
        !equalsIgnoringCase(command, "ST") && !equalsIgnoringCase(command, "SB"))
        return false;
    return !insideRecord || text.find('@') != std::string_view::npos;
}

bool isEndLine(std::string_view text)
{
    return !text.empty() && text[0] == '/' && equalsIgnoringCase(trimmedRight(text), "/EX");
}

SendLine parseSendLine(std::string_view text)
{
    SendLine send;
    const Word first = nextWord(text);
    if (first.text.empty()) return send;
    send.command = first.text;
    std::string_view rest = text.substr(first.at + first.text.size());
    const std::size_t dollar = rest.find('$');
    if (dollar != std::string_view::npos) {
        send.hasBulletinId = true;
        const Word id = nextWord(rest.substr(dollar + 1));
        if (id.at == 0) send.bulletinId = id.text;
        rest = rest.substr(0, dollar);
    }
    const std::size_t at = rest.find('@');
    send.to = trimmed(rest.substr(0, at));
    if (at == std::string_view::npos) return send;
    send.hasRoute = true;
    const Word route = nextWord(rest.substr(at + 1));
    if (route.text.empty()) return send;
    send.route = route.text;
    if (startsWithIgnoringCase(send.route, "NTS")) {
        const std::string_view state = send.route.substr(3);
        send.state = state.substr(0, state.find('.'));
    }
    return send;
}

bool isHandlingWord(std::string_view word)
{
    return word.size() >= 3 && startsWithIgnoringCase(word, "HX") && isLetter(word[2]);
}

bool isTimeWord(std::string_view word)
{
    if (word.size() < 4 || !allDigits(word.substr(0, 4))) return false;
    std::string_view rest = word.substr(4);
    if (!rest.empty() && (rest[0] == 'z' || rest[0] == 'Z')) rest.remove_prefix(1);
    return rest.empty() || rest[0] == '/';
}

// The text of line from the start of word `first` to the end of word `last`.
std::string_view wordsSlice(std::string_view line, const std::vector<Word>& words, std::size_t first, std::size_t last)
{
    if (first > last || last >= words.size()) return {};
    const std::size_t end = words[last].at + words[last].text.size();
    return line.substr(words[first].at, end - words[first].at);
}

// The first word that can be the check: figures that do not belong to the
// handling code before them.
std::size_t findCheckWord(const std::vector<Word>& words)
{
    for (std::size_t i = 1; i < words.size(); ++i)
        if (allDigits(words[i].text) && !(i >= 2 && isHandlingWord(words[i - 1].text))) return i;
    return words.size();
}

void parsePlaceTimeDate(std::string_view line, const std::vector<Word>& words, std::size_t from, Preamble& preamble)
{
    std::size_t timeAt = from;
    while (timeAt < words.size() && !isTimeWord(words[timeAt].text)) ++timeAt;
    if (timeAt > from) preamble.place = wordsSlice(line, words, from, timeAt - 1);
    if (timeAt == words.size()) return;
    // The date follows the time after a "/" ("0905z/920314") or as words
    // of its own ("0905Z JUL 13").
    const std::string_view time = words[timeAt].text;
    const std::size_t slash = time.find('/');
    preamble.time = time.substr(0, slash);
    const std::size_t dateAt = slash != std::string_view::npos ? words[timeAt].at + slash + 1
                               : timeAt + 1 < words.size()     ? words[timeAt + 1].at
                                                               : line.size();
    const std::size_t dateEnd = words.back().at + words.back().text.size();
    if (dateEnd > dateAt) preamble.date = line.substr(dateAt, dateEnd - dateAt);
}

bool isPrecedenceWord(std::string_view word)
{
    return equalsIgnoringCase(word, "R") || equalsIgnoringCase(word, "W") || equalsIgnoringCase(word, "P") ||
           equalsIgnoringCase(word, "E") || equalsIgnoringCase(word, "EMERGENCY");
}

// Without a check to anchor on, the parts are taken in order as far as
// they look like what they should be.
void parseWithoutCheck(std::string_view line, const std::vector<Word>& words, Preamble& preamble)
{
    std::size_t at = 1;
    const std::size_t precedenceAt = at;
    if (at < words.size() && equalsIgnoringCase(words[at].text, "TEST")) ++at;
    if (at < words.size() && isPrecedenceWord(words[at].text)) ++at;
    if (at > precedenceAt) preamble.precedence = wordsSlice(line, words, precedenceAt, at - 1);
    const std::size_t handlingAt = at;
    while (at < words.size() && (isHandlingWord(words[at].text) || (at > handlingAt && allDigits(words[at].text)))) ++at;
    if (at > handlingAt) preamble.handling = wordsSlice(line, words, handlingAt, at - 1);
    if (at < words.size() && !isTimeWord(words[at].text)) preamble.station = words[at++].text;
    if (at < words.size() && equalsIgnoringCase(words[at].text, "ARL")) {
        preamble.arl = true;
        ++at;
    }
    parsePlaceTimeDate(line, words, at, preamble);
}

// Number, then precedence and handling, station of origin, optional ARL,
// check, place of origin, time and date. The check is the anchor: what
// stands between the number and the station is precedence and handling.
Preamble parsePreamble(std::string_view line, std::vector<Word>& words)
{
    Preamble preamble;
    wordsInto(line, words);
    if (words.empty()) return preamble;
    preamble.number = words[0].text;
    const std::size_t check = findCheckWord(words);
    if (check == words.size()) {
        parseWithoutCheck(line, words, preamble);
        return preamble;
    }
    preamble.checkText = words[check].text;
    preamble.check = parseSmallNumber(preamble.checkText);
    preamble.arl = check >= 2 && equalsIgnoringCase(words[check - 1].text, "ARL");
    const std::size_t stationAt = check - (preamble.arl ? 2 : 1);
    if (stationAt >= 1) {
        preamble.station = words[stationAt].text;
        std::size_t handlingAt = 1;
        while (handlingAt < stationAt && !isHandlingWord(words[handlingAt].text)) ++handlingAt;
        if (handlingAt > 1) preamble.precedence = wordsSlice(line, words, 1, handlingAt - 1);
        if (handlingAt < stationAt) preamble.handling = wordsSlice(line, words, handlingAt, stationAt - 1);
        // A run with an empty call sign leaves the precedence where the
        // station would stand.
        if (stationAt == 1 && isPrecedenceWord(preamble.station)) std::swap(preamble.precedence, preamble.station);
    }
    parsePlaceTimeDate(line, words, check + 1, preamble);
    return preamble;
}

bool isBlankLine(const FileLine& line)
{
    return isBlank(line.text);
}

// "BT" with blanks around it, if any.
bool isBreakLine(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    return at + 2 <= text.size() && upper(text[at]) == 'B' && upper(text[at + 1]) == 'T' && isBlank(text.substr(at + 2));
}

// `range` without the blank lines at its two ends.
LineRange withoutBlankEdges(const std::vector<FileLine>& lines, LineRange range)
{
    while (range.count > 0 && isBlankLine(lines[range.first])) ++range.first, --range.count;
    while (range.count > 0 && isBlankLine(lines[range.first + range.count - 1])) --range.count;
    return range;
}

LineRange between(std::size_t first, std::size_t end)
{
    return {first, end > first ? end - first : 0};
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

// The program's own layout: four addressee lines, text lines of exactly 78
// characters, the signature and up to three return lines. A record whose
// check is 0 has no text lines and is read the same way.
bool splitAsSaved(FileRecord& record, std::size_t from, std::size_t bodyEnd)
{
    constexpr std::size_t addresseeLines = 4;
    constexpr std::size_t savedTextLength = 78;
    if (bodyEnd < from + addresseeLines + 1) return false;
    std::size_t textEnd = from + addresseeLines;
    while (textEnd < bodyEnd && record.lines[textEnd].text.size() == savedTextLength) ++textEnd;
    const bool noText = record.preamble.check == 0;
    if (textEnd == from + addresseeLines && !noText) return false;
    const std::size_t tail = bodyEnd - textEnd;
    if (tail < 1 || tail > 4) return false;
    record.addressee = {from, addresseeLines};
    record.text = between(from + addresseeLines, textEnd);
    record.signature = {textEnd, 1};
    record.returnLines = between(textEnd + 1, bodyEnd);
    return true;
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
    record.addressee = between(body.first, firstGap);
    if (lastGap == firstGap || withoutBlankEdges(record.lines, between(firstGap, lastGap)).count == 0) {
        splitTextAndSignature(record, firstGap, body.first + body.count);
        return true;
    }
    record.text = withoutBlankEdges(record.lines, between(firstGap, lastGap));
    splitSignatureAndReturn(record, lastGap + 1, body.first + body.count);
    return true;
}

void splitBody(FileRecord& record, std::size_t bodyEnd)
{
    constexpr std::size_t bodyAt = 3;  // after send line, subject and preamble
    if (bodyEnd <= bodyAt) return;
    if (splitAtBreaks(record, bodyAt, bodyEnd)) return;
    if (splitAsSaved(record, bodyAt, bodyEnd)) return;
    if (splitAtBlankLines(record, bodyAt, bodyEnd)) return;
    const std::size_t addresseeEnd = std::min(bodyEnd, bodyAt + 4);
    record.addressee = between(bodyAt, addresseeEnd);
    splitTextAndSignature(record, addresseeEnd, bodyEnd);
}

void parseRecord(FileRecord& record, std::vector<Word>& words)
{
    const auto& lines = record.lines;
    record.send = parseSendLine(lines[0].text);
    const std::size_t bodyEnd = record.hasEnd ? lines.size() - 1 : lines.size();
    if (bodyEnd > 1) {
        record.hasSubject = true;
        record.subject = lines[1].text;
    }
    if (bodyEnd > 2) {
        record.hasPreamble = true;
        record.preamble = parsePreamble(lines[2].text, words);
    }
    splitBody(record, bodyEnd);
}

// The record that starts with `first`: its lines up to its "/EX" line, the
// next send line or the end of the file. The cursor is left at the line
// after it. False when the window ends before the record is known to end.
bool readRecord(LineCursor& cursor, const FileLine& first, bool sendLineFollows, std::vector<Word>& words, FileRecord& record)
{
    std::vector<FileLine> lines = std::move(record.lines);
    lines.assign(1, first);
    record = FileRecord{};
    FileLine line;
    for (;;) {
        const std::size_t lineAt = cursor.at;
        if (!cursor.next(line)) {
            record.lines = std::move(lines);
            if (cursor.incomplete) return false;
            record.endsFile = !sendLineFollows;
            break;
        }
        if (isSendLine(line.text, true)) {
            cursor.at = lineAt;
            --cursor.number;
            record.lines = std::move(lines);
            break;
        }
        lines.push_back(line);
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
                         line.text.find_first_not_of('\x1a') == std::string_view::npos;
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

std::span<const FileLine> linesOf(const FileRecord& record, LineRange range)
{
    return std::span<const FileLine>(record.lines).subspan(range.first, range.count);
}
