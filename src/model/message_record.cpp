#include "model/message_record.h"


#include "model/keys.h"
#include "model/radiogram.h"
#include "model/text.h"

namespace {

constexpr char endOfFile = ascii::endOfFile;
constexpr std::string_view routingStart = "ST ", routingToState = "@ NTS";
constexpr std::string_view subjectStart = "NTS TRAFFIC TO ";

void addIfNotBlank(std::vector<std::string>& lines, const std::string& value)
{
    if (!isBlank(value)) lines.push_back(value);
}

// The state is what the routing line carries after its start, the zip (as
// the subject line has it after its own start) and "@ NTS".
std::string_view routedState(const std::vector<std::string>& lines)
{
    std::size_t at = routingStart.size() + (lines[1].size() - subjectStart.size()) + routingToState.size();
    return at < lines[0].size() ? std::string_view(lines[0]).substr(at) : std::string_view();
}

}  // namespace

MessageRecord buildMessageRecord(const Workspace& ws, const std::string& preambleLine)
{
    const auto& h = ws.header;
    MessageRecord record;
    auto& lines = record.lines;
    lines.push_back(std::string(routingStart) + h[toZip] + std::string(routingToState) + h[toState]);
    lines.push_back(std::string(subjectStart) + h[toZip]);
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
    if (lines.size() < 2 || isBlank(std::string_view(lines[1]).substr(subjectStart.size())))
        return "Zip code is empty: the board would refuse this message";
    if (isBlank(routedState(lines))) return "State is empty: the board would route this message nowhere";
    for (const std::string& line : lines) {
        if (line.find(endOfFile) != std::string::npos) return "Remove the Ctrl-Z: the board would end the message there";
        // Tab, ESC, a bare CR or LF and the others: the board splits lines
        // at some, and a reader's terminal acts on the rest.
        if (holdsControlCode(line)) return "Remove the control character: the board would act on it";
    }
    for (std::size_t i = 2; i + 1 < lines.size(); ++i)
        if (endsOrCancelsMessage(lines[i]))
            return "A line starts with /EX or /AB: the board would cut it short";
    return std::nullopt;
}
