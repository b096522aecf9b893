// The reader of a message file into records and the lines between them.
#include "check/message_reader.h"

MessageFileView readMessageFile(std::string_view)
{
    return {};
}

std::span<const FileLine> linesOf(const FileRecord& record, LineRange range)
{
    return std::span<const FileLine>(record.lines).subspan(range.first, range.count);
}

std::vector<Finding> checkMessageFile(const MessageFileView&)
{
    return {};
}

bool recordHasError(const std::vector<Finding>& findings, std::size_t record)
{
    for (const Finding& finding : findings)
        if (finding.record == record && finding.severity == Severity::error) return true;
    return false;
}
