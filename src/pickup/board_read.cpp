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

ReadAnswer cutReadAnswer(std::span<const std::string> lines, int number, int listedSize, std::size_t lineEndBytes)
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
    const bool fits = lineEndBytes == 0
                          ? bodySize(answer.message.body, 1) == expected || bodySize(answer.message.body, 2) == expected
                          : bodySize(answer.message.body, lineEndBytes) == expected;
    if (!fits) {
        answer.message.body.clear();
        return answer;
    }
    answer.cut = ReadCut::complete;
    return answer;
}

namespace {

ReadAnswer failedRead(ReadCut cut, std::string why)
{
    ReadAnswer answer;
    answer.cut = cut;
    answer.why = std::move(why);
    return answer;
}

// "Key: value": the value, or none.
std::optional<std::string_view> colonValue(std::string_view line, std::string_view key)
{
    if (line.size() < key.size() + 2 || !line.starts_with(key) || line.substr(key.size(), 2) != ": ") return std::nullopt;
    return line.substr(key.size() + 2);
}

bool endsAsPrompt(std::string_view line) { return trimmedRight(line).ends_with('>'); }

// LinBPQ: "Message 999 not found", "Message 3 not for you".
bool isBpqRefusal(std::string_view line)
{
    const std::string_view text = trimmed(line);
    return text.starts_with("Message ") && (text.ends_with(" not found") || text.ends_with(" not for you"));
}

ReadAnswer cutBpqRead(std::span<const std::string> lines, const ListedMessage& listed)
{
    if (isBpqRefusal(lines.front())) return failedRead(ReadCut::refused, printable(trimmed(lines.front())));
    ReadMessage message;
    message.number = listed.number;
    message.route = listed.route;
    std::size_t title = 0;
    for (std::size_t i = 0; i < lines.size() && title == 0; ++i) {
        if (auto v = colonValue(lines[i], "From")) message.from = std::string(trimmed(*v));
        else if (auto v = colonValue(lines[i], "To")) message.zip = std::string(trimmed(*v));
        else if (auto v = colonValue(lines[i], "Type/Status")) message.typeStatus = std::string(trimmed(*v));
        else if (auto v = colonValue(lines[i], "Date/Time")) message.posted = std::string(trimmed(*v));
        else if (auto v = colonValue(lines[i], "Bid")) message.bid = std::string(trimmed(*v));
        else if (auto v = colonValue(lines[i], "Title")) { message.subject = std::string(*v); title = i; }
        else if (i > 0 && !lines[i].empty()) break;
    }
    if (title == 0 || title + 1 >= lines.size() || !lines[title + 1].empty())
        return failedRead(ReadCut::malformed, "the board's answer to the read is not a message");
    if (message.bid.empty()) return failedRead(ReadCut::malformed, "the read shows no bulletin id");
    const std::size_t bodyStart = title + 2;
    const std::string marker = "[End of Message #" + std::to_string(listed.number) + " from " + message.from + "]";
    std::size_t size = 0;
    for (std::size_t i = bodyStart; i + 1 < lines.size(); ++i) {
        const bool end = i >= bodyStart + 2 && lines[i] == marker && lines[i - 1].empty() && lines[i - 2].empty();
        if (end && size == static_cast<std::size_t>(listed.size) + 4 && i + 2 == lines.size()) {
            message.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(bodyStart),
                                lines.begin() + static_cast<std::ptrdiff_t>(i - 2));
            ReadAnswer answer;
            answer.cut = ReadCut::complete;
            answer.message = std::move(message);
            return answer;
        }
        size += lines[i].size() + 2;
    }
    // Past the listed size with the board at its prompt: no end to come fits.
    if (size > static_cast<std::size_t>(listed.size) + 4)
        return failedRead(ReadCut::malformed, "the read does not end where the listed size says: not taken");
    return {};
}

ReadAnswer cutJnosRead(std::span<const std::string> lines, const ListedMessage& listed)
{
    const std::string_view first = trimmed(lines.front());
    if (first.starts_with("Invalid Message number")) return failedRead(ReadCut::refused, printable(first));
    if (first != "Message #" + std::to_string(listed.number))
        return failedRead(ReadCut::malformed, "the board showed another message than #" + std::to_string(listed.number));
    std::size_t size = 0;
    std::size_t end = 0;
    for (std::size_t i = 1; i < lines.size() && end == 0; ++i) {
        size += lines[i].size() + 1;
        if (size == static_cast<std::size_t>(listed.size)) end = i;
        if (size > static_cast<std::size_t>(listed.size))
            return failedRead(ReadCut::malformed, "the read does not end where the listed size says: not taken");
    }
    // The stored mail ends in an empty line; the two-line prompt follows.
    if (end == 0 || end + 3 != lines.size() || !lines[end].empty() || !lines[end + 1].starts_with("Area: ")) return {};
    ReadMessage message;
    message.number = listed.number;
    message.typeStatus.clear();
    std::size_t header = 1;
    for (; header < end && !lines[header].empty(); ++header) {
        const std::string_view line = lines[header];
        if (auto v = colonValue(line, "From")) message.from = upperCased(trimmed(v->substr(0, v->find('@'))));
        else if (auto v = colonValue(line, "Date")) message.posted = std::string(trimmed(*v));
        else if (auto v = colonValue(line, "Subject")) message.subject = std::string(*v);
        else if (auto v = colonValue(line, "X-BBS-Msg-Type")) message.typeStatus = std::string(trimmed(*v));
        else if (auto v = colonValue(line, "To")) {
            const std::string_view to = trimmed(*v);
            const std::size_t at = to.find('@');
            message.zip = std::string(to.substr(0, at));
            if (at != std::string_view::npos) message.route = upperCased(to.substr(at + 1));
        } else if (auto v = colonValue(line, "Message-Id")) {
            const std::string_view id = trimmed(*v);
            if (id.starts_with('<') && id.find('@') != std::string_view::npos) message.bid = upperCased(id.substr(1, id.find('@') - 1));
        }
    }
    if (header >= end) return failedRead(ReadCut::malformed, "the read shows no end of its headers");
    if (message.bid.empty()) return failedRead(ReadCut::malformed, "the read shows no bulletin id");
    if (message.zip.empty() || message.route.empty()) return failedRead(ReadCut::malformed, "the read shows no To field with a route");
    message.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(header + 1), lines.begin() + static_cast<std::ptrdiff_t>(end));
    ReadAnswer answer;
    answer.cut = ReadCut::complete;
    answer.message = std::move(message);
    return answer;
}

}  // namespace

std::string readCommand(BoardKind kind, int number)
{
    return (kind == BoardKind::jnos ? "V " : "R ") + std::to_string(number);
}

ReadAnswer cutBoardRead(std::span<const std::string> lines, const ListedMessage& listed, BoardKind kind)
{
    if (lines.empty() || !endsAsPrompt(lines.back())) return {};
    switch (kind) {
    case BoardKind::bpq: return cutBpqRead(lines, listed);
    case BoardKind::jnos: return cutJnosRead(lines, listed);
    default: return cutReadAnswer(lines, listed.number, listed.size, dialectOf(kind).sizeLineEndBytes);
    }
}
