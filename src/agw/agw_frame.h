// The frames of the AGW protocol that software modems offer on a TCP port:
// a 36-byte header (radio port, kind letter, PID, call from, call to, data
// length, a user field) and the data. Pure functions: building the frames
// a client sends, taking whole frames out of the bytes received (bounded:
// a frame that claims more data than a modem ever sends is refused, not
// waited for), and reading AX.25 call signs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t agwHeaderBytes = 36;
// Far above what any frame kind carries (an AX.25 information field is at
// most 2048 bytes), far below what would hurt to hold.
inline constexpr std::size_t agwMaxDataBytes = 16384;
// The longest data a client puts in one frame: one AX.25 information
// field of the usual length, so the modem never has to split it.
inline constexpr std::size_t agwMaxSendBytes = 256;
inline constexpr std::size_t ax25MaxDigipeaters = 8;

struct AgwFrame {
    uint8_t radioPort = 0;
    char kind = 0;
    uint8_t pid = 0;
    std::string callFrom;
    std::string callTo;
    std::string data;
};

[[nodiscard]] std::string encodeAgwFrame(const AgwFrame& frame);

enum class AgwParse {
    needMore,   // no whole frame yet
    frame,      // `frame` holds one; `used` bytes were its
    tooLong,    // the header claims more data than a frame may hold
};

struct AgwParsed {
    AgwParse result = AgwParse::needMore;
    AgwFrame frame;
    std::size_t used = 0;
    std::uint32_t claimedLength = 0;  // tooLong: the length the header gave
};

// The first frame in `bytes`, if it is whole.
[[nodiscard]] AgwParsed parseAgwFrame(std::string_view bytes);

// The frames a client sends.
[[nodiscard]] AgwFrame registerCallFrame(std::string_view call);                              // 'X'
[[nodiscard]] AgwFrame connectFrame(std::string_view call, std::string_view remote,
                                    const std::vector<std::string>& digipeaters);              // 'C', or 'v' with a path
[[nodiscard]] AgwFrame dataFrame(std::string_view call, std::string_view remote, std::string_view data);  // 'D'
[[nodiscard]] AgwFrame disconnectFrame(std::string_view call, std::string_view remote);       // 'd'
[[nodiscard]] AgwFrame outstandingFramesQuery(std::string_view call, std::string_view remote);  // 'Y'
[[nodiscard]] AgwFrame monitorToggleFrame();                                                   // 'm'

// The answer to 'X': true when the modem registered the call.
[[nodiscard]] bool isRegistered(const AgwFrame& answer);
// The number in an answer to 'Y'; none when the data is not 4 bytes.
[[nodiscard]] std::optional<std::uint32_t> outstandingCount(const AgwFrame& answer);
// A 'd' frame says so when the station never answered (retries out).
[[nodiscard]] bool isRetryOut(const AgwFrame& frame);

// An AX.25 call sign: 1 to 6 letters and figures and an optional SSID
// from 0 to 15 after '-'. The result is in upper case, without "-0";
// none when `text` is not one.
[[nodiscard]] std::optional<std::string> parseAx25Call(std::string_view text);

// Two calls name the same station ("N0BBS" and "n0bbs-0" do).
[[nodiscard]] bool sameStation(std::string_view a, std::string_view b);
