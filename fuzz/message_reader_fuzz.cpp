// Fuzz target: the message file reader and its rules. Whatever the bytes,
// the items cover the file in order, each record's byte range is its lines
// (each with the kinds of bytes its text holds), every part of a record
// lies inside it, and every finding is printable, names a line of the file
// and a record that exists. Cut into two pieces before the last line that
// opens a record, the file gives the same findings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reading/byte_classes.h"
#include "reading/message_reader.h"
#include "reading/message_rules.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void checkRange(const FileRecord& record, LineRange range)
{
    check(range.first + range.count <= record.lines.size());
}

void checkRecord(const FileRecord& record, std::string_view bytes)
{
    check(!record.lines.empty());
    check(record.begin == record.lines.front().begin && record.end == record.lines.back().end);
    std::size_t at = record.begin;
    for (const FileLine& line : record.lines) {
        check(line.begin == at && line.end > line.begin && line.end <= bytes.size());
        check(line.text.data() == bytes.data() + line.begin);
        check(line.classes == classesOf(line.text));
        at = line.end;
    }
    for (LineRange range : {record.addressee, record.text, record.signature, record.returnLines}) checkRange(record, range);
    check(record.signature.count <= 1);
}

std::string describe(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& f : findings) {
        text += std::to_string(f.line) + " " + std::to_string(static_cast<int>(f.severity)) + " " +
                std::to_string(f.record) + " ";
        appendText(text, f);
        text += "\n";
    }
    return text;
}

// The items of one piece found on their own and settled after the pieces
// before it, as the check of a file on several threads does.
int checkPiece(FileCheck& check, std::string_view piece, std::size_t base, bool last, int lineBase,
               std::vector<Finding>& findings)
{
    ItemCursor cursor = cursorOver(piece, base);
    cursor.sendLineFollows = !last;
    FileItem item;
    FileRecord record;
    std::vector<ItemFindings> items;
    std::vector<Finding> found;
    std::vector<std::uint8_t> lineClasses;
    std::vector<Finding> room;
    while (readNextItem(cursor, item, record) == ItemRead::item)
        items.push_back(findItemFindings(item, record, found, lineClasses, room));
    settleItems(check, items, found, lineBase, findings);
    return cursor.lineNumber;
}

std::string findingsInTwoPieces(std::string_view bytes, const MessageFileView& file)
{
    FileCheck check = startCheck(file.records.size());
    const std::size_t cut = lastRecordStart(bytes);
    std::vector<Finding> findings;
    const int lines = cut > 0 ? checkPiece(check, bytes.substr(0, cut), 0, false, 0, findings) : 0;
    checkPiece(check, bytes.substr(cut), cut, true, lines, findings);
    finishCheck(check, findings);
    return describe(findings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const MessageFileView file = readMessageFile(bytes);
    std::size_t at = 0;
    int line = 1;
    for (const FileItem& item : file.items) {
        check(item.begin == at && item.end > item.begin && item.firstLine == line && item.lastLine >= item.firstLine);
        if (item.kind == ItemKind::record) {
            check(item.record < file.records.size());
            checkRecord(file.records[item.record], bytes);
        }
        at = item.end;
        line = item.lastLine + 1;
    }
    check(at == size && line - 1 == file.lineCount);
    const std::vector<Finding> findings = checkMessageFile(file);
    check(findingsInTwoPieces(bytes, file) == describe(findings));
    for (const Finding& finding : findings) {
        check(finding.line >= 1 && finding.line <= file.lineCount && !finding.text.empty());
        check(finding.record == noRecord || finding.record < file.records.size());
        for (char ch : finding.text) check(ch >= 0x20 && ch < 0x7f);
    }
    return 0;
}
