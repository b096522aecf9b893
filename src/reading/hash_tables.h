// The hashes and hash tables the rules keep over the records of a file:
// the prints of records for the double-save warning, and the message
// numbers seen with their stations. Both tables use open addressing and
// stay at most half full, so that a search ends soon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <string_view>
#include <utility>
#include <vector>

#include "base/zeroed_pages.h"

// Slots of a hash table, zero to begin with, in pages of their own: a
// large table costs memory only for the pages a key falls in.
template <typename T>
struct ZeroedSlots {
    static_assert(std::is_trivially_copyable_v<T>);
    ZeroedPages pages;
    std::size_t count = 0;

    ZeroedSlots() = default;
    ZeroedSlots(ZeroedSlots&& other) noexcept : pages(std::exchange(other.pages, {})), count(std::exchange(other.count, 0)) {}
    ZeroedSlots& operator=(ZeroedSlots&& other) noexcept
    {
        if (this != &other) {
            unmapZeroedPages(pages);
            pages = std::exchange(other.pages, {});
            count = std::exchange(other.count, 0);
        }
        return *this;
    }
    ~ZeroedSlots() { unmapZeroedPages(pages); }

    [[nodiscard]] std::size_t size() const { return count; }
    [[nodiscard]] bool empty() const { return count == 0; }
    T& operator[](std::size_t at) { return static_cast<T*>(pages.start)[at]; }
    const T& operator[](std::size_t at) const { return static_cast<const T*>(pages.start)[at]; }
};

// `count` slots, all zero; none when memory runs out.
template <typename T>
[[nodiscard]] ZeroedSlots<T> zeroedSlots(std::size_t count)
{
    ZeroedSlots<T> slots;
    slots.pages = mapZeroedPages(count * sizeof(T));
    slots.count = slots.pages.start != nullptr ? count : 0;
    return slots;
}

// One step of the hash: `word` mixed into `hash`.
[[nodiscard]] std::uint64_t mixedHash(std::uint64_t hash, std::uint64_t word);
// `text` mixed into `hash` eight bytes at a time, then its length, so that
// lines in a row cannot run into each other.
[[nodiscard]] std::uint64_t hashWithLine(std::uint64_t hash, std::string_view text);

// Two unrelated hashes of the same texts, so that two texts that agree in
// both are the same text. Both are taken in one pass over the bytes.
struct HashPair {
    std::uint64_t hash = 0x243f6a8885a308d3ull;
    std::uint64_t check = 0xa4093822299f31d0ull;
};
// `text` mixed into both, eight bytes at a time, then its length.
[[nodiscard]] HashPair hashPairWithLine(HashPair hashes, std::string_view text);
// `mark` mixed into both as one step: a mark between two parts of the texts
// (no line ends in such a step), so that a line cannot move from one part
// to the other unnoticed.
[[nodiscard]] HashPair hashPairWithMark(HashPair hashes, std::uint64_t mark);

// What the rules keep of a record for the double-save warning: two
// unrelated hashes of its addressee and text.
struct RecordPrint {
    std::uint64_t hash = 0;
    std::uint64_t check = 0;     // the second hash: records agreeing in both are the same
    int firstLine = 0;
    std::uint32_t sameHash = 0;  // the next print with this hash, plus one; 0: none
};

inline constexpr std::uint32_t noPrint = static_cast<std::uint32_t>(-1);

// The prints, and a hash table over them: a slot holds the print's position
// plus one above the hash's low bits; the slot is found by the hash's high
// bits. Only the first print of each hash is in the table, the others hang
// off it through `sameHash`.
struct PrintTable {
    std::vector<RecordPrint> prints;
    ZeroedSlots<std::uint64_t> slots;
};

// A table with room for about `expectedRecords` prints.
[[nodiscard]] PrintTable printTableFor(std::size_t expectedRecords);
// The first print with this hash, or noPrint.
[[nodiscard]] std::uint32_t findPrint(const PrintTable& table, std::uint64_t hash);
// Adds `print` behind `first`, the first print with its hash (noPrint when
// there is none). A table that holds as many prints as it can stays as it is.
void addPrint(PrintTable& table, const RecordPrint& print, std::uint32_t first);
// Fetches the slot of `hash` into the cache, for a search soon after.
void prefetchPrint(const PrintTable& table, std::uint64_t hash);

// The message numbers seen, each with its station: (key, line of the
// preamble that had it first), key 0 for a free slot.
struct NumberSlot {
    std::uint64_t key = 0;
    int line = 0;
};

struct NumberTable {
    ZeroedSlots<NumberSlot> slots;
    std::size_t used = 0;
};

// A table with room for about `expectedKeys` numbers.
[[nodiscard]] NumberTable numberTableFor(std::size_t expectedKeys);
// The line noted for `key`, or 0 after noting `line` for it.
int earlierNumberLine(NumberTable& table, std::uint64_t key, int line);
// Fetches the slot of `key` into the cache, for a search soon after.
void prefetchNumber(const NumberTable& table, std::uint64_t key);
