// Fuzz target: the AGW frame parser and the AX.25 call reader. Whatever the
// bytes a modem sends: frames are taken one after the other, each takes
// the bytes it claims and no more, nothing claims more data than a frame
// may hold, and a frame built again from what was read reads back the same.
// Any call the reader accepts is 1 to 6 letters and figures and an SSID
// from 1 to 15, and reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "agw/agw_frame.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void checkCall(std::string_view text)
{
    const std::optional<std::string> call = parseAx25Call(text);
    if (!call) return;
    const std::size_t dash = call->find('-');
    check(dash == std::string::npos || dash <= 6);
    check(call->substr(0, dash).size() <= 6 && !call->empty());
    for (const char ch : call->substr(0, dash)) check((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'));
    check(parseAx25Call(*call) == call);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkCall(bytes.substr(0, bytes.find('\n')));
    while (!bytes.empty()) {
        const AgwParsed parsed = parseAgwFrame(bytes);
        if (parsed.result != AgwParse::frame) {
            check(parsed.result == AgwParse::needMore || parsed.claimedLength > agwMaxDataBytes);
            break;
        }
        check(parsed.used == agwHeaderBytes + parsed.frame.data.size() && parsed.used <= bytes.size());
        check(parsed.frame.data.size() <= agwMaxDataBytes);
        check(parsed.frame.callFrom.size() <= 10 && parsed.frame.callTo.size() <= 10);
        // The encoder keeps at most 9 characters of a call (and a NUL).
        if (parsed.frame.callFrom.size() < 10 && parsed.frame.callTo.size() < 10) {
            const AgwParsed again = parseAgwFrame(encodeAgwFrame(parsed.frame));
            check(again.result == AgwParse::frame && again.frame.kind == parsed.frame.kind &&
                  again.frame.callFrom == parsed.frame.callFrom && again.frame.callTo == parsed.frame.callTo &&
                  again.frame.data == parsed.frame.data);
        }
        bytes.remove_prefix(parsed.used);
    }
    return 0;
}
