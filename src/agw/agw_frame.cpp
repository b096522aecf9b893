// The AGW frame layout: little-endian 32-bit numbers, calls in 10-byte
// fields padded with NUL.
#include "agw/agw_frame.h"

namespace {

constexpr std::size_t callFieldBytes = 10;
constexpr std::size_t kindOffset = 4;
constexpr std::size_t pidOffset = 6;
constexpr std::size_t callFromOffset = 8;
constexpr std::size_t callToOffset = 18;
constexpr std::size_t lengthOffset = 28;
constexpr uint8_t pidNoLayer3 = 0xF0;
constexpr std::size_t maxCallBase = 6;
constexpr int maxSsid = 15;

void putCall(std::string& header, std::size_t offset, std::string_view call)
{
    const std::size_t n = call.size() < callFieldBytes - 1 ? call.size() : callFieldBytes - 1;
    header.replace(offset, n, call.substr(0, n));
}

std::string getCall(std::string_view header, std::size_t offset)
{
    std::string_view field = header.substr(offset, callFieldBytes);
    const std::size_t end = field.find('\0');
    if (end != std::string_view::npos) field = field.substr(0, end);
    return std::string(field);
}

std::uint32_t getNumber(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

void putNumber(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

AgwFrame callFrame(char kind, std::string_view call, std::string_view remote)
{
    AgwFrame frame;
    frame.kind = kind;
    frame.callFrom = std::string(call);
    frame.callTo = std::string(remote);
    return frame;
}

bool isAsciiDigit(char ch) { return ch >= '0' && ch <= '9'; }

char upperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

}  // namespace

std::string encodeAgwFrame(const AgwFrame& frame)
{
    std::string bytes(agwHeaderBytes, '\0');
    bytes[0] = static_cast<char>(frame.radioPort);
    bytes[kindOffset] = frame.kind;
    bytes[pidOffset] = static_cast<char>(frame.pid);
    putCall(bytes, callFromOffset, frame.callFrom);
    putCall(bytes, callToOffset, frame.callTo);
    putNumber(bytes, lengthOffset, static_cast<std::uint32_t>(frame.data.size()));
    return bytes + frame.data;
}

AgwParsed parseAgwFrame(std::string_view bytes)
{
    AgwParsed parsed;
    if (bytes.size() < agwHeaderBytes) return parsed;
    const std::uint32_t length = getNumber(bytes, lengthOffset);
    if (length > agwMaxDataBytes) {
        parsed.result = AgwParse::tooLong;
        parsed.claimedLength = length;
        return parsed;
    }
    if (bytes.size() < agwHeaderBytes + length) return parsed;
    parsed.result = AgwParse::frame;
    parsed.used = agwHeaderBytes + length;
    parsed.frame.radioPort = static_cast<uint8_t>(bytes[0]);
    parsed.frame.kind = bytes[kindOffset];
    parsed.frame.pid = static_cast<uint8_t>(bytes[pidOffset]);
    parsed.frame.callFrom = getCall(bytes, callFromOffset);
    parsed.frame.callTo = getCall(bytes, callToOffset);
    parsed.frame.data = std::string(bytes.substr(agwHeaderBytes, length));
    return parsed;
}

AgwFrame registerCallFrame(std::string_view call) { return callFrame('X', call, {}); }

AgwFrame connectFrame(std::string_view call, std::string_view remote, const std::vector<std::string>& digipeaters)
{
    if (digipeaters.empty()) return callFrame('C', call, remote);
    AgwFrame frame = callFrame('v', call, remote);
    // The path: a count, then each call in a 10-byte field.
    frame.data.push_back(static_cast<char>(digipeaters.size()));
    for (const std::string& digipeater : digipeaters) {
        std::string field(callFieldBytes, '\0');
        putCall(field, 0, digipeater);
        frame.data += field;
    }
    return frame;
}

AgwFrame dataFrame(std::string_view call, std::string_view remote, std::string_view data)
{
    AgwFrame frame = callFrame('D', call, remote);
    frame.pid = pidNoLayer3;
    frame.data = std::string(data);
    return frame;
}

AgwFrame disconnectFrame(std::string_view call, std::string_view remote) { return callFrame('d', call, remote); }

AgwFrame outstandingFramesQuery(std::string_view call, std::string_view remote) { return callFrame('Y', call, remote); }

AgwFrame monitorToggleFrame() { return callFrame('m', {}, {}); }

bool isRegistered(const AgwFrame& answer) { return answer.kind == 'X' && !answer.data.empty() && answer.data[0] == 1; }

std::optional<std::uint32_t> outstandingCount(const AgwFrame& answer)
{
    if (answer.data.size() != 4) return std::nullopt;
    return getNumber(answer.data, 0);
}

bool isRetryOut(const AgwFrame& frame) { return frame.data.find("RETRYOUT") != std::string::npos; }

std::optional<std::string> parseAx25Call(std::string_view text)
{
    const std::size_t dash = text.find('-');
    const std::string_view base = text.substr(0, dash);
    if (base.empty() || base.size() > maxCallBase) return std::nullopt;
    std::string call;
    for (const char ch : base) {
        const char up = upperAscii(ch);
        if (!isAsciiDigit(up) && (up < 'A' || up > 'Z')) return std::nullopt;
        call += up;
    }
    if (dash == std::string_view::npos) return call;
    const std::string_view ssid = text.substr(dash + 1);
    if (ssid.empty() || ssid.size() > 2 || !isAsciiDigit(ssid[0]) || (ssid.size() == 2 && (ssid[0] == '0' || !isAsciiDigit(ssid[1]))))
        return std::nullopt;
    const int value = ssid.size() == 1 ? ssid[0] - '0' : (ssid[0] - '0') * 10 + (ssid[1] - '0');
    if (value > maxSsid) return std::nullopt;
    if (value != 0) call += "-" + std::to_string(value);
    return call;
}

bool sameStation(std::string_view a, std::string_view b)
{
    const std::optional<std::string> first = parseAx25Call(a);
    const std::optional<std::string> second = parseAx25Call(b);
    return first && second && *first == *second;
}
