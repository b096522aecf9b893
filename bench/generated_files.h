// Message files made up for the check benchmark and for the test that the
// check's output stays the same byte for byte: records as the program saves
// them, with varied addressees and texts.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace generated {

enum class Kind {
    benchmark,   // a wrong check in one record of fifty, numbers used again after 999
    worstCase,   // several warnings in every record
    duplicates,  // every record saved twice
    clean,       // no finding at all
};

inline const char* const names[] = {"MARY SAMPLE", "JOHN DOE", "ANN LEE", "BOB SMITH", "SUE JONES", "TOM BROWN"};
inline const char* const streets[] = {"12 ELM STREET", "1 MAIN ST", "225 OAK ROAD", "9 PINE AVENUE"};
inline const char* const towns[] = {"CENTERVILLE OH 45000", "ANYTOWN MI 48001", "ST LOUIS MO 63101", "NEWINGTON CT 06111"};
inline const char* const words[] = {"HAPPY", "BIRTHDAY", "X", "ALL", "THE", "BEST", "FROM", "WHOLE", "FAMILY", "LOVE",
                                    "SEE", "YOU", "SOON", "ARRIVED", "SAFELY", "73"};

inline std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Record `n` of a file of `kind`; `seed` moves on with every record.
inline std::string record(Kind kind, unsigned n, unsigned& seed)
{
    const auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    const bool worst = kind == Kind::worstCase;
    std::vector<std::string> text(worst ? 4 : 1 + next(3));
    int groups = 0;
    for (std::string& line : text) {
        const unsigned count = worst ? 8 : kind == Kind::clean ? 3 + next(6) : 3 + next(8);
        for (unsigned i = 0; i < count; ++i) {
            const std::string word = words[next(std::size(words))];
            line += std::string(i ? " " : "") + (kind == Kind::clean && word == "X" ? "LOVE" : word);
        }
        groups += static_cast<int>(count);
        line = padded(line, 78);
    }
    if (worst) text.push_back("with love");
    const int check = kind == Kind::benchmark && n % 50 == 0 ? groups + 1 : groups;
    const unsigned number = kind == Kind::benchmark || worst ? n % 999 + 1 : n;
    // The worst case sends a Michigan zip through the Ohio route.
    std::string r = worst ? "ST 48001 @ NTSOH \r\nNTS TRAFFIC TO 48001 \r\n" : "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n";
    r += std::to_string(worst ? number % 7 + 1 : number) + " R N0CALL  " + std::to_string(check) + " ANYTOWN OH 0905z/920314\r\n";
    r += std::string(names[next(std::size(names))]) + " " + std::to_string(kind == Kind::duplicates ? (n + 1) / 2 : n) +
         " \r\n";
    r += std::string(streets[next(std::size(streets))]) + " \r\n" + (worst || kind == Kind::clean ? towns[0] : towns[next(std::size(towns))]) +
         " \r\n513 555 0100 \r\n";
    for (const std::string& line : text) r += line + "\r\n";
    return r + "BOB \r\n/EX\r\n";
}

// A file of about `bytes` bytes, the log-off line at its end.
inline std::string messageFile(Kind kind, std::size_t bytes)
{
    std::string file;
    file.reserve(bytes + 1024);
    unsigned seed = 1;
    for (unsigned n = 1; file.size() < bytes; ++n) {
        // The second save of a record is the first again, seed and all.
        const unsigned before = seed;
        file += record(kind, n, seed);
        if (kind == Kind::duplicates && n % 2 == 1) seed = before;
    }
    return file + "B\r\n";
}

}  // namespace generated
