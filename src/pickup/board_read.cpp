#include "pickup/board_read.h"

#include <optional>

#include "radiogram/text_rules.h"

namespace {

constexpr std::string_view readCountStart = "(This message has been read ";
constexpr std::string_view readCountEnd = "times so far in this BBS).";
constexpr std::string_view errorStart = "*** Error";

std::string endMarkerOf(int number) { return "         --- End of message#: " + std::to_string(number) + " from "; }

// "Key         : value": the value, or none when the line has not this key.
std::optional<std::string_view> headerValue(std::string_view line, std::string_view key)
{
    const std::size_t colon = line.find(" : ");
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != key) return std::nullopt;
    return line.substr(colon + 3);
}

bool isReadCountLine(std::string_view line)
{
    return line.starts_with(readCountStart) && trimmedRight(line).ends_with(readCountEnd);
}

// Fills the header fields from the lines before the read count; an error
// text, or empty.
std::string readHeader(std::span<const std::string> header, int number, ReadMessage& message)
{
    bool haveNumber = false;
    bool haveTo = false;
    for (const std::string& line : header) {
        if (auto v = headerValue(line, "From")) message.from = std::string(trimmed(*v));
        else if (auto v = headerValue(line, "Type/Status")) message.typeStatus = std::string(trimmed(*v));
        else if (auto v = headerValue(line, "Date/Time")) message.posted = std::string(trimmed(*v));
        else if (auto v = headerValue(line, "BID (MID)")) message.bid = std::string(trimmed(*v));
        else if (auto v = headerValue(line, "Subject")) message.subject = std::string(*v);
        else if (auto v = headerValue(line, "Message #")) haveNumber = parseSmallNumber(trimmed(*v)) == number;
        else if (auto v = headerValue(line, "To")) {
            const std::string_view to = trimmed(*v);
            const std::size_t at = to.find('@');
            haveTo = at != std::string_view::npos;
            message.zip = std::string(to.substr(0, at));
            if (haveTo) message.route = std::string(to.substr(at + 1));
        }
    }
    message.number = number;
    if (!haveNumber) return "the board showed another message than #" + std::to_string(number);
    if (!haveTo || message.zip.empty() || message.route.empty()) return "the read shows no To field with a route";
    if (message.bid.empty()) return "the read shows no bulletin id";
    return {};
}

// The last end marker of this message before the end of the answer.
std::optional<std::size_t> lastEndMarker(std::span<const std::string> lines, std::size_t from, int number)
{
    const std::string marker = endMarkerOf(number);
    for (std::size_t i = lines.size(); i-- > from;)
        if (lines[i].starts_with(marker)) return i;
    return std::nullopt;
}

constexpr std::string_view headerKeys[] = {"From", "To", "Type/Status", "Date/Time", "BID (MID)", "Message #", "Subject"};

// The board's prompt, and not a header line that happens to end in '>'
// ("Subject     : QTC 1 >").
bool isPrompt(std::string_view line)
{
    if (!trimmedRight(line).ends_with('>')) return false;
    for (const std::string_view key : headerKeys)
        if (headerValue(line, key)) return false;
    return true;
}

}  // namespace

std::size_t bodySize(const std::vector<std::string>& body, std::size_t lineEndBytes)
{
    std::size_t size = 0;
    for (const std::string& line : body) size += line.size() + lineEndBytes;
    return size;
}

ReadAnswer cutReadAnswer(std::span<const std::string> lines, int number, int listedSize)
{
    ReadAnswer answer;
    if (lines.empty() || !isPrompt(lines.back())) return answer;
    std::size_t countLine = 0;
    while (countLine < lines.size() && !isReadCountLine(lines[countLine])) {
        if (lines[countLine].starts_with(errorStart)) {
            answer.cut = ReadCut::refused;
            answer.why = printable(trimmed(lines[countLine]));
            return answer;
        }
        ++countLine;
    }
    if (countLine == lines.size()) {
        answer.cut = ReadCut::malformed;
        answer.why = "the board's answer to the read is not a message";
        return answer;
    }
    if (std::string why = readHeader(lines.first(countLine), number, answer.message); !why.empty()) {
        answer.cut = ReadCut::malformed;
        answer.why = why;
        return answer;
    }
    const std::size_t bodyStart = countLine + 2;
    const std::optional<std::size_t> marker = lastEndMarker(lines, bodyStart + 1, number);
    // Without the marker, or with a body of another size, the end seen is
    // one imitated in the body: the real one is still to come.
    if (!marker || !lines[countLine + 1].empty() || !lines[*marker - 1].empty()) return answer;
    answer.message.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(bodyStart),
                               lines.begin() + static_cast<std::ptrdiff_t>(*marker - 1));
    const auto expected = static_cast<std::size_t>(listedSize);
    if (bodySize(answer.message.body, 1) != expected && bodySize(answer.message.body, 2) != expected) {
        answer.message.body.clear();
        return answer;
    }
    answer.cut = ReadCut::complete;
    return answer;
}
