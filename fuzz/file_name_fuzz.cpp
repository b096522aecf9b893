// Fuzz target: the message-file name checks. An accepted name is never
// empty and holds only printable ASCII without the reserved characters;
// every system error code gets a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/message_file.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

bool acceptable(std::string_view name)
{
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c > 126 || c == ':') return false;
        if (std::string_view("\"+,;<=>[]|*?").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string_view name(reinterpret_cast<const char*>(data), size);
    const Result named = checkFileName(name);
    check(named.ok() == acceptable(name));
    if (!named.ok()) check(!named.words.empty());
    if (size >= sizeof(int)) {
        int error = 0;
        std::memcpy(&error, data, sizeof error);
        check(!fileErrorMessage(Result{error}).empty());
    }
    return 0;
}
