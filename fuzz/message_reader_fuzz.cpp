// Fuzz target: the message file reader and its rules. Whatever the bytes,
// the items cover the file in order, each record's byte range is its lines,
// every part of a record lies inside it, and every finding is printable,
// names a line of the file and a record that exists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "check/message_reader.h"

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
        at = line.end;
    }
    for (LineRange range : {record.addressee, record.text, record.signature, record.returnLines}) checkRange(record, range);
    check(record.signature.count <= 1);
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
    for (const Finding& finding : checkMessageFile(file)) {
        check(finding.line >= 1 && finding.line <= file.lineCount && !finding.text.empty());
        check(finding.record == noRecord || finding.record < file.records.size());
        for (char ch : finding.text) check(ch >= 0x20 && ch < 0x7f);
    }
    return 0;
}
