// Fuzz target: the key decoder over arbitrary bytes. Every answer must use
// a sane number of bytes, "need more" must never come once nothing more can
// arrive, and bytes split over two reads must give the same keys as the
// same bytes read at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "screen/keys.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

// Decodes what is pending as the terminal does: with more to come a partial
// sequence waits; otherwise everything is resolved.
void decodePending(std::string& pending, bool moreMayCome, std::vector<Key>& keys)
{
    std::size_t done = 0;
    while (done < pending.size()) {
        std::string_view rest = std::string_view(pending).substr(done);
        Decoded d = decodeKey(rest, moreMayCome);
        if (d.status == DecodeStatus::needMore) {
            check(moreMayCome && d.used == 0);
            break;
        }
        check(d.used >= 1 && d.used <= rest.size());
        if (d.status == DecodeStatus::key) {
            keys.push_back(d.key);
            // A completed key does not depend on whether more may come.
            Decoded final = decodeKey(rest, false);
            check(final.status == DecodeStatus::key && final.key == d.key && final.used == d.used);
        }
        done += d.used;
    }
    pending.erase(0, done);
}

std::vector<Key> decodeInReads(std::string_view first, std::string_view second)
{
    std::vector<Key> keys;
    std::string pending(first);
    decodePending(pending, true, keys);
    pending.append(second);
    decodePending(pending, true, keys);
    decodePending(pending, false, keys);
    check(pending.empty());
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<Key> whole = decodeInReads(bytes, {});
    check(whole.size() <= bytes.size());
    // Beyond the decoder's length limits a garbage run is dropped as far as
    // it has arrived, so the split is compared on shorter inputs only.
    if (bytes.size() < 256) {
        std::size_t split = data[0] % (bytes.size() + 1);
        check(decodeInReads(bytes.substr(0, split), bytes.substr(split)) == whole);
    }
    return 0;
}
