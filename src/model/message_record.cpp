#include "model/message_record.h"

#include "model/text.h"

namespace {

constexpr char endOfFile = 0x1A;

void addIfNotBlank(std::vector<std::string>& lines, const std::string& value)
{
    if (!isBlank(value)) lines.push_back(value);
}

bool startsWithCommand(const std::string& line, std::string_view command)
{
    return equalsIgnoringCase(std::string_view(line).substr(0, command.size()), command);
}

}  // namespace

MessageRecord buildMessageRecord(const Workspace& ws, const std::string& preambleLine)
{
    const auto& h = ws.header;
    MessageRecord record;
    auto& lines = record.lines;
    lines.push_back("ST " + h[toZip] + "@ NTS" + h[toState]);
    lines.push_back("NTS TRAFFIC TO " + h[toZip]);
    lines.push_back(preambleLine);
    lines.push_back(h[toElement]);
    lines.push_back(h[toAddress]);
    lines.push_back(h[toCity] + h[toState] + h[toZip]);
    lines.push_back(h[toPhone]);
    for (int n = 1; n <= textLineCount; ++n) {
        if (isBlank(ws.text[n])) continue;
        lines.push_back(ws.text[n]);
        ++record.textLines;
    }
    lines.push_back(h[signature]);
    addIfNotBlank(lines, h[returnAddress]);
    addIfNotBlank(lines, h[returnCity] + h[returnState] + h[returnZip]);
    addIfNotBlank(lines, h[returnPhone]);
    lines.push_back("/EX");
    return record;
}

std::vector<std::string> previewLines(const MessageRecord& record)
{
    std::vector<std::string> preview = record.lines;
    const auto at = [&preview](std::size_t index) { return preview.begin() + static_cast<std::ptrdiff_t>(index); };
    // From the back, so the earlier positions stay where they are.
    preview.insert(at(recordHeadLines + record.textLines), "");
    preview.insert(at(recordHeadLines), "");
    preview.insert(at(3), "");
    return preview;
}

std::optional<std::string_view> findRecordFault(const MessageRecord& record)
{
    const auto& lines = record.lines;
    // The routing line is "ST " + zip + "@ NTS" + state; the zip is what
    // the subject line carries after its fixed start.
    if (lines.size() < 2 || isBlank(std::string_view(lines[1]).substr(15)))
        return "Zip code is empty: the board would refuse this message";
    for (const std::string& line : lines) {
        if (line.find(endOfFile) != std::string::npos) return "Remove the Ctrl-Z: the board would end the message there";
        // The board splits lines at a bare CR or LF as well, and a piece
        // after it could end the message and run the rest as commands.
        if (line.find_first_of("\r\n") != std::string::npos)
            return "Remove the Ctrl-J: the board would split the line there";
    }
    for (std::size_t i = 2; i + 1 < lines.size(); ++i)
        if (startsWithCommand(lines[i], "/EX") || startsWithCommand(lines[i], "/AB"))
            return "A line starts with /EX or /AB: the board would cut it short";
    return std::nullopt;
}
