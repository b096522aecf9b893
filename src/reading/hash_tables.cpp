#include "reading/hash_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int slotHashBits = 32;
constexpr std::uint64_t slotHashMask = (std::uint64_t{1} << slotHashBits) - 1;
constexpr std::size_t firstSize = 1024;

std::size_t firstSlot(const ZeroedSlots<std::uint64_t>& slots, std::uint64_t hash)
{
    return static_cast<std::size_t>(hash >> slotHashBits) & (slots.size() - 1);
}

void placePrint(ZeroedSlots<std::uint64_t>& slots, std::uint32_t print, std::uint64_t hash)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t at = firstSlot(slots, hash);
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = (std::uint64_t{print} + 1) << slotHashBits | (hash & slotHashMask);
}

// False when the table is full and cannot grow.
bool makeRoomForPrint(PrintTable& table)
{
    if (table.slots.size() >= 2 * (table.prints.size() + 1)) return true;
    auto bigger = zeroedSlots<std::uint64_t>(std::max(firstSize, 2 * table.slots.size()));
    if (bigger.empty()) return table.slots.size() > table.prints.size();
    table.slots = std::move(bigger);
    for (std::uint32_t p = 0; p < table.prints.size(); ++p)
        if (findPrint(table, table.prints[p].hash) == noPrint) placePrint(table.slots, p, table.prints[p].hash);
    return true;
}

// A power of two, at least twice `expected`, so that the table stays at
// most half full.
std::size_t slotsFor(std::size_t expected)
{
    std::size_t slots = firstSize;
    while (slots < 2 * expected && slots < (std::size_t{1} << 30)) slots *= 2;
    return slots;
}

}  // namespace

std::uint64_t mixedHash(std::uint64_t hash, std::uint64_t word)
{
    constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15ull;
    hash = (hash ^ word) * multiplier;
    return hash ^ (hash >> 29);
}

namespace {

// The last, short word of `text` from `at` on, padded with zeros. When
// the text is long enough, the eight bytes that end with it are read and
// shifted: a copy of a varying length would cost a call.
std::uint64_t lastWord(std::string_view text, std::size_t at)
{
    const std::size_t left = text.size() - at;
    std::uint64_t word = 0;
    if (text.size() >= 8 && std::endian::native == std::endian::little) {
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        return word >> (8 * (8 - left));
    }
    for (std::size_t i = 0; i < left; ++i)
        word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
    return word;
}

std::uint64_t checkStep(std::uint64_t hash, std::uint64_t word)
{
    constexpr std::uint64_t multiplier = 0x94d049bb133111ebull;
    hash = std::rotl(hash ^ word, 27) * multiplier;
    return hash ^ (hash >> 31);
}

}  // namespace

std::uint64_t hashWithLine(std::uint64_t hash, std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        hash = mixedHash(hash, word);
    }
    if (i < text.size()) hash = mixedHash(hash, lastWord(text, i));
    return mixedHash(hash, text.size());
}

HashPair hashPairWithLine(HashPair hashes, std::string_view text)
{
    // The two chains of steps do not wait for each other, so the processor
    // runs them side by side.
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        hashes.hash = mixedHash(hashes.hash, word);
        hashes.check = checkStep(hashes.check, word);
    }
    if (i < text.size()) {
        const std::uint64_t word = lastWord(text, i);
        hashes.hash = mixedHash(hashes.hash, word);
        hashes.check = checkStep(hashes.check, word);
    }
    hashes.hash = mixedHash(hashes.hash, text.size());
    hashes.check = checkStep(hashes.check, ~static_cast<std::uint64_t>(text.size()));
    return hashes;
}

HashPair hashPairWithMark(HashPair hashes, std::uint64_t mark)
{
    return {mixedHash(hashes.hash, mark), checkStep(hashes.check, mark)};
}

PrintTable printTableFor(std::size_t expectedRecords)
{
    PrintTable table;
    table.slots = zeroedSlots<std::uint64_t>(slotsFor(expectedRecords));
    table.prints.reserve(expectedRecords);
    return table;
}

NumberTable numberTableFor(std::size_t expectedKeys)
{
    NumberTable table;
    table.slots = zeroedSlots<NumberSlot>(slotsFor(expectedKeys));
    return table;
}

void prefetchNumber(const NumberTable& table, std::uint64_t key)
{
    if (!table.slots.empty())
        __builtin_prefetch(&table.slots[static_cast<std::size_t>(key >> slotHashBits) & (table.slots.size() - 1)]);
}

std::uint32_t findPrint(const PrintTable& table, std::uint64_t hash)
{
    if (table.slots.empty()) return noPrint;
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t at = firstSlot(table.slots, hash); table.slots[at] != 0; at = (at + 1) & mask) {
        const std::uint64_t slot = table.slots[at];
        const auto print = static_cast<std::uint32_t>((slot >> slotHashBits) - 1);
        if ((slot & slotHashMask) == (hash & slotHashMask) && table.prints[print].hash == hash) return print;
    }
    return noPrint;
}

void addPrint(PrintTable& table, const RecordPrint& print, std::uint32_t first)
{
    if (table.prints.size() >= noPrint - 1) return;
    const auto added = static_cast<std::uint32_t>(table.prints.size());
    table.prints.push_back(print);
    if (first != noPrint) {
        std::uint32_t last = first;
        while (table.prints[last].sameHash != 0) last = table.prints[last].sameHash - 1;
        table.prints[last].sameHash = added + 1;
        return;
    }
    if (!makeRoomForPrint(table)) return;
    if (findPrint(table, print.hash) == noPrint) placePrint(table.slots, added, print.hash);
}

void prefetchPrint(const PrintTable& table, std::uint64_t hash)
{
    if (!table.slots.empty()) __builtin_prefetch(&table.slots[firstSlot(table.slots, hash)]);
}

int earlierNumberLine(NumberTable& table, std::uint64_t key, int line)
{
    if (2 * (table.used + 1) > table.slots.size()) {
        auto bigger = zeroedSlots<NumberSlot>(std::max(firstSize, 2 * table.slots.size()));
        if (bigger.empty()) return 0;
        std::swap(bigger, table.slots);
        table.used = 0;
        for (std::size_t i = 0; i < bigger.size(); ++i)
            if (bigger[i].key != 0) earlierNumberLine(table, bigger[i].key, bigger[i].line);
    }
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(key >> slotHashBits) & mask;; at = (at + 1) & mask) {
        auto& slot = table.slots[at];
        if (slot.key == key) return slot.line;
        if (slot.key != 0) continue;
        slot = {key, line};
        ++table.used;
        return 0;
    }
}
