// The rules the bulletin board and the NTS apply to a message file, as
// findings in the operator's words: what is wrong and what the board or
// the receiving operator will do with it.
#include "reading/message_rules.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "screen/keys.h"
#include "radiogram/message_format.h"
#include "radiogram/radiogram.h"
#include "radiogram/radiogram_rules.h"
#include "radiogram/text_rules.h"
#include "reading/byte_classes.h"
#include "reading/hash_tables.h"
#include "reading/message_reader.h"

namespace {

constexpr std::size_t subjectLimit = 60;

// A piece of the file quoted in a finding, shown as printable ASCII.
std::string quoted(std::string_view text)
{
    constexpr std::size_t shown = 24;
    return printable(text, shown);
}

// "0x07" for a byte outside printable ASCII.
std::string byteName(char byte)
{
    return "0x" + printable(std::string_view(&byte, 1)).substr(2);
}

struct Checker {
    std::vector<Finding> findings;
    std::size_t record = noRecord;
    std::span<const std::uint8_t> classes;  // per line of the record: what kinds of bytes it holds

    void error(int line, std::string text) { findings.push_back({line, Severity::error, std::move(text), record, {}}); }
    void warning(int line, std::string text) { findings.push_back({line, Severity::warning, std::move(text), record, {}}); }
    // A warning of fixed words, written when it is printed.
    void warning(int line, Finding::Words words)
    {
        findings.push_back(warningInWords(line, words));
        findings.back().record = record;
    }
};

void checkControlBytes(Checker& checker, int number, std::string_view text)
{
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (!isControlCode(byte)) continue;
        if (ch == endOfFileMark)
            checker.error(number, "Ctrl-Z (byte 0x1A) in the line: the board ends the message there and runs the rest as commands");
        else if (ch == '\r')
            checker.error(number, "a lone CR (byte 0x0D) in the line: the board splits the line there");
        else
            checker.error(number, "control byte " + byteName(ch) + " in the line: the board or the receiving station may act on it; remove it");
        return;
    }
}

void checkLineEnd(Checker& checker, const FileLine& line)
{
    if (line.ending == LineEnd::none)
        checker.error(line.number, "the last line has no line end: the board waits for the rest of it and the upload stops short");
}

void checkSendLine(Checker& checker, const FileRecord& record)
{
    const SendLine& send = record.send;
    const int line = record.firstLine;
    if (!isNtsTraffic(send)) return;
    checkZip(checker.findings, line, send.to);
    if (!send.hasRoute || !startsWithIgnoringCase(send.route, ntsRoute))
        checker.error(line, "the send line has no @ NTS route: the board cannot route the message to a state");
    else
        checkRouteState(checker.findings, line, send.state);
}

void checkSubject(Checker& checker, const FileRecord& record)
{
    if (!record.hasSubject) {
        checker.error(record.firstLine, "the message has no subject line: the board takes the next line as the subject and what follows as the message");
        return;
    }
    const int line = record.lines[1].number;
    const std::string_view subject = trimmed(record.subject);
    if (subject.empty())
        checker.error(line, "subject is empty: the board cancels the message and runs its lines as commands");
    else if (subject.size() > subjectLimit)
        checker.error(line, "subject is " + std::to_string(subject.size()) + " characters: the board cuts it to 60");
}

// Lines between the subject and the end line that the board takes as its
// own commands.
void checkEmbeddedCommands(Checker& checker, const FileRecord& record)
{
    const std::size_t end = record.hasEnd ? record.lines.size() - 1 : record.lines.size();
    for (std::size_t i = 2; i < end; ++i) {
        const FileLine& line = record.lines[i];
        if (line.text.empty() || line.text[0] != '/' || !endsOrCancelsMessage(line.text)) continue;
        const bool ends = upper(line.text[1]) == 'E';
        checker.error(line.number, "line begins " + quoted(line.text.substr(0, 3)) +
                                       (ends ? ": the board ends the message here" : ": the board cancels the message here") +
                                       " and runs the lines after it as commands");
    }
}

void checkEnd(Checker& checker, const FileRecord& record, bool endsTheFile)
{
    if (record.hasEnd) return;
    if (endsTheFile)
        checker.error(record.firstLine, "the message has no /EX before the end of the file: the board never closes it and takes what follows as its text");
    else
        checker.error(record.firstLine, "the message has no /EX before the next send line: the board takes the next message as part of this one");
}

TextFacts readText(const FileRecord& record)
{
    TextFacts facts;
    for (const FileLine& line : linesOf(record, record.text)) addTextLine(facts, line.text, line.number);
    finishText(facts);
    return facts;
}

// The state of the addressee's town line: the last line, or the one
// before it when that is the phone.
std::string_view addressState(const FileRecord& record)
{
    const auto lines = linesOf(record, record.addressee);
    for (std::size_t back = 0; back < lines.size() && back < 2; ++back) {
        const std::string_view state = stateOfTownLine(lines[lines.size() - 1 - back].text);
        if (!state.empty()) return state;
    }
    return {};
}

void checkPreamble(Checker& checker, const FileRecord& record, const TextFacts& facts)
{
    if (!record.hasSubject) return;
    if (!record.hasPreamble) {
        checker.error(record.lines[1].number, "the message has no preamble: the receiving station cannot handle it");
        return;
    }
    checkPreambleFields(checker.findings, record.lines[record.preambleAt].number, record.preamble, facts);
}

void checkPhoneLines(Checker& checker, std::span<const FileLine> lines)
{
    if (!lines.empty()) checkPhone(checker.findings, lines.back().number, lines.back().text);
}

void checkText(Checker& checker, const FileRecord& record, const TextFacts& facts)
{
    for (std::size_t i = record.text.first; i < record.text.first + record.text.count; ++i)
        if (checker.classes[i] & notTextBytes) checkTextCharacters(checker.findings, record.lines[i].number, record.lines[i].text);
    checkTextLength(checker.findings, facts);
}

// Operators' notes and the prosigns BT and AR may be in any case.
void checkRecordCapitals(Checker& checker, const FileRecord& record)
{
    const std::size_t end = record.hasEnd ? record.lines.size() - 1 : record.lines.size();
    // The board's R: lines are its own, in its own case.
    for (std::size_t i = record.preambleAt; i < end; ++i) {
        const FileLine& line = record.lines[i];
        if ((checker.classes[i] & lowerCase) == 0 || isNoteOrProsign(line.text)) continue;
        if (i == record.preambleAt) checkPreambleCapitals(checker.findings, line.number, line.text, record.preamble);
        else checkCapitals(checker.findings, line.number, line.text);
    }
}

// Addressee and text with trailing blanks dropped are what make two saves
// of one message the same. Records are compared by two unrelated hashes of
// that, so that no record has to be read again.
void hashContent(const FileRecord& record, ItemFindings& found)
{
    constexpr std::uint64_t betweenParts = 0x13198a2e03707344ull;
    HashPair hashes;
    const auto add = [&](LineRange part) {
        for (const FileLine& line : linesOf(record, part)) hashes = hashPairWithLine(hashes, trimmedRight(line.text));
    };
    add(record.addressee);
    hashes = hashPairWithMark(hashes, betweenParts);
    add(record.text);
    found.hash = hashes.hash;
    found.checkHash = hashes.check;
}

// NTS traffic, or a record whose third line reads as a preamble (a message
// number first, a check further on): the radiogram rules apply. A personal
// message ("SP W1AW @ W1AW") only has to pass the board.
bool isRadiogram(const FileRecord& record)
{
    return isNtsTraffic(record.send) || readsAsPreamble(record.preamble);
}

// What the board needs to take the record as one message.
void checkForBoard(Checker& checker, const FileRecord& record, bool endsTheFile)
{
    for (std::size_t i = 0; i < record.lines.size(); ++i) {
        const FileLine& line = record.lines[i];
        if (checker.classes[i] & controlBytes) checkControlBytes(checker, line.number, line.text);
        checkLineEnd(checker, line);
    }
    checkSendLine(checker, record);
    checkSubject(checker, record);
    checkEmbeddedCommands(checker, record);
    checkEnd(checker, record, endsTheFile);
}

// What the stations on the way and the receiving operator need.
void checkAsRadiogram(Checker& checker, const FileRecord& record)
{
    const TextFacts facts = readText(record);
    if (isNtsTraffic(record.send))
        checkZipAgainstStates(checker.findings, record.firstLine, record.send.to, record.send.state, addressState(record));
    checkPreamble(checker, record, facts);
    checkPhoneLines(checker, linesOf(record, record.addressee));
    checkPhoneLines(checker, linesOf(record, record.returnLines));
    checkText(checker, record, facts);
    checkRecordCapitals(checker, record);
}

void checkRecord(Checker& checker, const FileRecord& record, bool endsTheFile)
{
    checkForBoard(checker, record, endsTheFile);
    if (isRadiogram(record)) checkAsRadiogram(checker, record);
}

// In line order, those of one line in the order they were found. A
// record has few findings, which are sorted in place; std::stable_sort
// would take a buffer for them.
void sortByLine(std::vector<Finding>& findings)
{
    const auto byLine = [](const Finding& a, const Finding& b) { return a.line < b.line; };
    constexpr std::size_t few = 32;
    if (findings.size() > few) {
        std::stable_sort(findings.begin(), findings.end(), byLine);
        return;
    }
    for (std::size_t i = 1; i < findings.size(); ++i) {
        if (!byLine(findings[i], findings[i - 1])) continue;
        Finding moving = std::move(findings[i]);
        std::size_t at = i;
        for (; at > 0 && byLine(moving, findings[at - 1]); --at) findings[at] = std::move(findings[at - 1]);
        findings[at] = std::move(moving);
    }
}

// The first earlier record with the same addressee and text, if any: of
// the prints from `print` on with the first hash, the one with the second.
const RecordPrint* earlierSame(const FileCheck& check, std::uint32_t print, std::uint64_t checkHash)
{
    for (; print != noPrint; print = check.prints.prints[print].sameHash - 1) {
        const RecordPrint& candidate = check.prints.prints[print];
        if (candidate.check == checkHash) return &candidate;
        if (candidate.sameHash == 0) break;
    }
    return nullptr;
}

bool hasContent(const FileRecord& record)
{
    return record.addressee.count > 0 || record.text.count > 0;
}

void emptyLineWords(std::string& text, std::string*, const Finding&)
{
    text += "empty line outside a message: the board takes it as an empty command";
}

void paddingWords(std::string& text, std::string*, const Finding&)
{
    text += "Ctrl-Z padding at the end of the file: the board may take it as a command";
}

bool hasLineEnd(const FileItem& item)
{
    return item.end > item.begin + item.text.size();
}

// A log-off line's error comes first: it holds only if a record follows,
// which settleItem finds out.
void checkOutsideLine(Checker& checker, const FileItem& item)
{
    switch (item.kind) {
    case ItemKind::logOff:
        checker.error(item.firstLine, "log-off line " + quoted(trimmed(item.text)) +
                                      " before later messages: the board hangs up here and they are never sent");
        break;
    case ItemKind::command:
        checker.error(item.firstLine, "line outside a message: the board runs \"" + quoted(item.text) + "\" as a command");
        break;
    case ItemKind::blank:
        checker.warning(item.firstLine, emptyLineWords);
        break;
    case ItemKind::padding:
        checker.warning(item.firstLine, paddingWords);
        return;
    case ItemKind::record:
        return;
    }
    // Control bytes make a line a command, and the command is quoted with
    // them, so they need no finding of their own here.
    if (!hasLineEnd(item))
        checker.error(item.firstLine, "the last line has no line end: the board waits for the rest of it and the upload stops short");
}

void release(FileCheck& check, std::vector<Finding>& findings, bool withLogOffErrors)
{
    std::size_t nextLogOff = 0;
    for (std::size_t i = 0; i < check.held.size(); ++i) {
        const bool logOffError = nextLogOff < check.heldLogOffs.size() && check.heldLogOffs[nextLogOff] == i;
        if (logOffError) ++nextLogOff;
        if (!logOffError || withLogOffErrors) addFinding(findings, std::move(check.held[i]));
    }
    check.held.clear();
    check.heldLogOffs.clear();
}

void moveFindings(std::vector<Finding>& from, std::size_t first, std::size_t last, int lineBase, std::size_t record,
                  std::vector<Finding>& to)
{
    for (std::size_t i = first; i < last; ++i) {
        Finding& finding = from[i];
        finding.line += lineBase;
        finding.record = record;
        addFinding(to, std::move(finding));
    }
}

// A log-off line is an error only when a record follows it, which later
// lines tell: till then its finding and all after it wait in `held`.
void settleOutsideLine(FileCheck& check, const ItemFindings& item, std::vector<Finding>& found, int lineBase,
                       std::vector<Finding>& findings)
{
    const bool holding = item.kind == ItemKind::logOff || !check.held.empty();
    if (!holding) {
        moveFindings(found, item.first, item.last, lineBase, noRecord, findings);
        return;
    }
    if (item.kind == ItemKind::logOff) check.heldLogOffs.push_back(check.held.size());
    // Held findings may outlive the lines they were found in.
    for (std::size_t i = item.first; i < item.last; ++i) spellOut(found[i]);
    moveFindings(found, item.first, item.last, lineBase, noRecord, check.held);
}

// A warning about a record and an earlier one at `otherLine`, its text
// written later by `words`.
Finding pairedWarning(int line, std::size_t record, Finding::Words words, int otherLine)
{
    Finding finding = warningInWords(line, words, otherLine);
    finding.record = record;
    return finding;
}

void sameContentWords(std::string& text, std::string*, const Finding& finding)
{
    text += "same addressee and text as the message at line ";
    text += std::to_string(finding.figure);
    text += ": saved twice? The addressee receives it twice";
}

void sameNumberWords(std::string& text, std::string*, const Finding& finding)
{
    text += "the message at line ";
    text += std::to_string(finding.figure);
    text += " has the same number from the same station: the receiving station may take one for a repeat of the other";
}

// The double-save warning of a record, if an earlier one has the same
// addressee and text.
void settleDoubleSave(FileCheck& check, const ItemFindings& item, int lineBase, std::size_t record,
                      std::vector<Finding>& findings)
{
    const std::uint32_t first = findPrint(check.prints, item.hash);
    if (first != noPrint) {
        const RecordPrint* earlier = earlierSame(check, first, item.checkHash);
        if (earlier != nullptr) {
            addFinding(findings, pairedWarning(item.firstLine + lineBase, record, sameContentWords, earlier->firstLine));
            return;
        }
    }
    addPrint(check.prints, {item.hash, item.checkHash, item.firstLine + lineBase, 0}, first);
}

// A radiogram's station of origin and message number, as one key: two
// records with the same key are two messages under one number.
std::uint64_t numberKey(const FileRecord& record)
{
    if (!isRadiogram(record) || !record.hasPreamble || record.preamble.number.empty()) return 0;
    const std::uint64_t hash = hashWithLine(hashWithLine(0x452821e638d01377ull, record.preamble.station), record.preamble.number);
    return hash | 1;
}

void settleNumber(FileCheck& check, const ItemFindings& item, int lineBase, std::size_t record, std::vector<Finding>& findings)
{
    const int earlier = earlierNumberLine(check.numbers, item.numberKey, item.firstLine + lineBase);
    if (earlier != 0) addFinding(findings, pairedWarning(item.numberLine + lineBase, record, sameNumberWords, earlier));
}

// A bulletin id two records carry: the board takes the first and cancels
// the second as one it holds already, so the second is an error.
void settleBulletinId(FileCheck& check, const ItemFindings& item, int lineBase, std::size_t record,
                      std::vector<Finding>& findings)
{
    if (item.bulletinId.empty()) return;
    const int line = item.firstLine + lineBase;
    const auto [first, isNew] = check.bulletinIds.try_emplace(item.bulletinId, line);
    if (isNew) return;
    Checker checker;
    checker.record = record;
    checker.error(line, "the bulletin id " + printable(item.bulletinId) + " is on the send line at line " +
                            std::to_string(first->second) +
                            " too: the board takes only the first of the two and cancels this one; give it another id");
    addFinding(findings, std::move(checker.findings.front()));
}

}  // namespace

bool continuesRun(const Finding& run, const Finding& next)
{
    return run.line + run.lines == next.line && run.severity == next.severity && run.record == next.record &&
           sameText(run, next);
}

void addFinding(std::vector<Finding>& to, Finding&& finding)
{
    if (!to.empty() && continuesRun(to.back(), finding)) {
        to.back().lines += finding.lines;
        return;
    }
    to.push_back(std::move(finding));
}

FileCheck startCheck(std::size_t expectedRecords)
{
    FileCheck check;
    check.prints = printTableFor(expectedRecords);
    check.numbers = numberTableFor(expectedRecords);
    return check;
}

ItemFindings findItemFindings(const FileItem& item, const FileRecord& record, std::vector<Finding>& findings,
                              std::vector<std::uint8_t>& lineClasses, std::vector<Finding>& room)
{
    ItemFindings found{item.kind, item.firstLine, item.begin, item.end, false, 0, 0, {}, findings.size(), 0, 0, 0, 0, 0};
    Checker checker;
    checker.findings = std::move(room);
    if (item.kind != ItemKind::record) {
        checkOutsideLine(checker, item);
    } else {
        lineClasses.resize(record.lines.size());
        for (std::size_t i = 0; i < record.lines.size(); ++i) lineClasses[i] = record.lines[i].classes;
        checker.classes = lineClasses;
        checkRecord(checker, record, record.endsFile);
        sortByLine(checker.findings);
        found.hashed = hasContent(record);
        if (found.hashed) hashContent(record, found);
        found.numberKey = numberKey(record);
        if (found.numberKey != 0) found.numberLine = record.lines[record.preambleAt].number;
        if (record.send.hasBulletinId)
            for (const char ch : record.send.bulletinId) found.bulletinId += upper(ch);
    }
    for (Finding& finding : checker.findings) {
        if (findings.size() > found.first && continuesRun(findings.back(), finding)) {
            findings.back().lines += finding.lines;
            continue;
        }
        if (finding.line == item.firstLine) ++found.atFirstLine;
        if (found.numberKey == 0 || finding.line <= found.numberLine) ++found.afterNumberLine;
        findings.push_back(std::move(finding));
    }
    room = std::move(checker.findings);
    room.clear();
    found.atFirstLine += found.first;
    found.afterNumberLine += found.first;
    found.last = findings.size();
    return found;
}

bool extendsRunOfEmptyLines(const std::vector<ItemFindings>& items, std::vector<Finding>& found, const FileItem& item)
{
    if (item.kind != ItemKind::blank || !hasLineEnd(item) || items.empty() || found.empty()) return false;
    const ItemFindings& last = items.back();
    if (last.kind != ItemKind::blank || last.last != found.size()) return false;
    Finding& run = found.back();
    if (run.words != emptyLineWords || run.record != noRecord || run.line + run.lines != item.firstLine) return false;
    ++run.lines;
    return true;
}

void settleItem(FileCheck& check, const ItemFindings& item, std::vector<Finding>& found, int lineBase,
                std::vector<Finding>& findings)
{
    if (item.kind != ItemKind::record) {
        settleOutsideLine(check, item, found, lineBase, findings);
        return;
    }
    release(check, findings, true);
    const std::size_t index = check.records++;
    moveFindings(found, item.first, item.atFirstLine, lineBase, index, findings);
    settleBulletinId(check, item, lineBase, index, findings);
    if (item.hashed) settleDoubleSave(check, item, lineBase, index, findings);
    moveFindings(found, item.atFirstLine, item.afterNumberLine, lineBase, index, findings);
    if (item.numberKey != 0) settleNumber(check, item, lineBase, index, findings);
    moveFindings(found, item.afterNumberLine, item.last, lineBase, index, findings);
}

void settleItems(FileCheck& check, std::span<const ItemFindings> items, std::vector<Finding>& found, int lineBase,
                 std::vector<Finding>& findings)
{
    // The table slots of the records a little ahead are fetched into the
    // cache while these are settled.
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + ahead < items.size()) {
            if (items[i + ahead].hashed) prefetchPrint(check.prints, items[i + ahead].hash);
            if (items[i + ahead].numberKey != 0) prefetchNumber(check.numbers, items[i + ahead].numberKey);
        }
        settleItem(check, items[i], found, lineBase, findings);
    }
}

void checkItem(FileCheck& check, const FileItem& item, const FileRecord& record, std::vector<Finding>& findings)
{
    check.found.clear();
    const ItemFindings found = findItemFindings(item, record, check.found, check.lineClasses, check.room);
    const std::size_t first = findings.size();
    settleItem(check, found, check.found, 0, findings);
    for (std::size_t i = first; i < findings.size(); ++i) spellOut(findings[i]);
}

void finishCheck(FileCheck& check, std::vector<Finding>& findings)
{
    const std::size_t first = findings.size();
    release(check, findings, false);
    for (std::size_t i = first; i < findings.size(); ++i) spellOut(findings[i]);
}

std::vector<Finding> checkMessageFile(const MessageFileView& file)
{
    FileCheck check = startCheck(file.records.size());
    std::vector<Finding> findings;
    const FileRecord none;
    for (const FileItem& item : file.items) {
        checkItem(check, item, item.kind == ItemKind::record ? file.records[item.record] : none, findings);
    }
    finishCheck(check, findings);
    return findings;
}

bool recordHasError(const std::vector<Finding>& findings, std::size_t record)
{
    return std::any_of(findings.begin(), findings.end(), [record](const Finding& finding) {
        return finding.record == record && finding.severity == Severity::error;
    });
}
