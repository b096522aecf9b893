// The quick passes of the reader and its rules over the bytes of a line:
// line ends with the kinds of bytes found in the same pass, words found by
// their blanks, the state of a town line, the send line, and the two hashes
// that tell records apart. Each is held against a plain byte-by-byte
// reading, on lengths around the 16 and 64 bytes the passes take at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "radiogram/radiogram_rules.h"
#include "radiogram/record_lines.h"
#include "radiogram/text_rules.h"
#include "reading/byte_classes.h"
#include "reading/hash_tables.h"

namespace {

// The kinds of bytes in `text`, one byte at a time.
std::uint8_t classesByHand(std::string_view text)
{
    std::uint8_t classes = 0;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7f) classes |= controlBytes;
        else if (ch >= 'a' && ch <= 'z') classes |= lowerCase;
        else if (ch != ' ' && ch != '/' && !(ch >= '0' && ch <= '9') && !(ch >= 'A' && ch <= 'Z')) classes |= notTextBytes;
    }
    return classes;
}

// The line from `from` as the reader takes it: up to its "\n", without a
// CR just before that.
struct Expected {
    std::size_t lineFeed;
    std::string_view text;
};

Expected lineByHand(std::string_view bytes, std::size_t from)
{
    const std::size_t lineFeed = std::min(bytes.find('\n', from), bytes.size());
    std::size_t textEnd = lineFeed;
    if (lineFeed < bytes.size() && textEnd > from && bytes[textEnd - 1] == '\r') --textEnd;
    return {lineFeed, bytes.substr(from, textEnd - from)};
}

TEST(LineScan, LineEndsAndClassesMatchAByteByByteReading)
{
    // One odd byte at every place of lines of many lengths, each line ended
    // by CR LF, by LF alone or by nothing (the end of the bytes).
    const std::string odd[] = {"", "a", "\x07", "\r", "-", "\x80", "\x7f", "\x1a", "\t"};
    const std::string ends[] = {"\r\n", "\n", "", "\r"};
    int lines = 0;
    for (std::size_t length = 0; length <= 40; ++length) {
        for (const std::string& byte : odd) {
            for (std::size_t at = 0; at <= length; ++at) {
                if (byte.empty() && at > 0) break;
                for (const std::string& end : ends) {
                    std::string line(length, 'X');
                    for (std::size_t i = 3; i < length; i += 4) line[i] = ' ';
                    line.insert(at, byte);
                    // A second line after it, so that a scan past the line
                    // feed would be seen.
                    const std::string bytes = line + end + (end.empty() ? "" : "abc\x01\n");
                    const Expected expected = lineByHand(bytes, 0);
                    const ScannedLine scanned = scanLine(bytes, 0);
                    ASSERT_EQ(scanned.lineFeed, expected.lineFeed) << testing::PrintToString(bytes);
                    ASSERT_EQ(scanned.classes, classesByHand(expected.text)) << testing::PrintToString(bytes);
                    ASSERT_EQ(classesOf(expected.text), classesByHand(expected.text)) << testing::PrintToString(bytes);
                    ++lines;
                }
            }
        }
    }
    EXPECT_GT(lines, 1000);
}

TEST(LineScan, LinesInTheMiddleOfTheBytes)
{
    // Lines that start anywhere, so that their bytes cross sixteen-byte
    // steps at every place; a CR as the last of sixteen bytes before the
    // line feed, and lone CRs.
    std::string bytes;
    for (int i = 0; i < 60; ++i) {
        bytes += std::string(static_cast<std::size_t>(i % 37), 'A');
        if (i % 5 == 1) bytes += "\r";
        if (i % 7 == 3) bytes += "z";
        if (i % 11 == 4) bytes += "\rB";
        bytes += i % 3 == 0 ? "\n" : "\r\n";
    }
    bytes += "LAST\r";
    for (std::size_t from = 0; from < bytes.size(); from = lineByHand(bytes, from).lineFeed + 1) {
        const Expected expected = lineByHand(bytes, from);
        const ScannedLine scanned = scanLine(bytes, from);
        ASSERT_EQ(scanned.lineFeed, expected.lineFeed) << from;
        EXPECT_EQ(scanned.classes, classesByHand(expected.text)) << testing::PrintToString(std::string(expected.text));
    }
}

// The words of `line` as nextWord finds them.
std::vector<std::pair<std::size_t, std::string>> wordsByNextWord(std::string_view line)
{
    std::vector<std::pair<std::size_t, std::string>> words;
    for (Word word = nextWord(line); !word.text.empty(); word = nextWord(line, word.at + word.text.size()))
        words.emplace_back(word.at, std::string(word.text));
    return words;
}

TEST(LineWords, ForEachWordFindsWhatNextWordFinds)
{
    std::vector<std::string> lines = {"", " ", std::string(200, ' '), "A", " A ", "HAPPY BIRTHDAY X ALL",
                                      std::string(64, 'W'), std::string(65, 'W'), "\tTAB\t IS\tNO BLANK"};
    // Words and runs of blanks of every length up to 70 around the 16 and
    // 64 bytes the blanks are found in.
    for (std::size_t word = 1; word <= 70; word += 3) {
        for (std::size_t gap = 1; gap <= 5; gap += 2) {
            std::string line(gap - 1, ' ');
            while (line.size() < 140) line += std::string(word, 'K') + std::string(gap, ' ');
            lines.push_back(line);
            lines.push_back(line.substr(0, line.size() - gap));
            lines.push_back(line.substr(0, 63));
            lines.push_back(line.substr(0, 64));
            lines.push_back(line.substr(0, 65));
        }
    }
    for (const std::string& line : lines) {
        std::vector<std::pair<std::size_t, std::string>> found;
        forEachWord(line, [&found](Word word) { found.emplace_back(word.at, std::string(word.text)); });
        EXPECT_EQ(found, wordsByNextWord(line)) << '"' << line << '"';
    }
}

TEST(LineWords, StateOfATownLine)
{
    const struct {
        std::string_view line;
        std::string_view state;
    } cases[] = {
        {"CENTERVILLE OH 45000 ", "OH"},
        {"ST LOUIS MO", "MO"},
        {"NEWINGTON ct 06111-1234", "ct"},
        {"BUTLER PA 16001 16002", "PA"},
        {"  NEW YORK   NY   10001  ", "NY"},
        {"45000 OH", "OH"},
        {"OH 45000", ""},           // the state needs a word before it
        {"OH", ""},
        {"JOHN DOE 1 ", ""},        // the word before the figures is no state
        {"CENTERVILLE OHIO 45000", ""},
        {"12 ELM STREET", ""},
        {"45000 45001", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(stateOfTownLine(c.line), c.state) << '"' << c.line << '"';
}

TEST(LineWords, SendLines)
{
    const struct {
        std::string_view line;
        bool outside;  // read as a send line outside a record
        bool inside;   // and inside one
    } cases[] = {
        {"ST 45000 @ NTSOH", true, true}, {"st 45000 @ ntsoh", true, true}, {"SP W1AW", true, false},
        {"SB ALL @ WW", true, true},      {"S W1AW @ W1AW", true, true},    {"S  W1AW", true, false},
        {"ST LOUIS MO 63101", true, false}, {"ST", false, false},          {"S", false, false},
        {"ST ", false, false},            {"SX W1AW @ W1AW", false, false}, {"SUE JONES @ HOME", false, false},
        {"SPX W1AW", false, false},       {"S\tW1AW @ X", false, false},    {"B", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readsAsSendLine(c.line, false), c.outside) << '"' << c.line << '"';
        EXPECT_EQ(readsAsSendLine(c.line, true), c.inside) << '"' << c.line << '"';
    }
}

// The two hashes of an addressee and a text, as the check takes them.
HashPair hashOf(const std::vector<std::string_view>& addressee, const std::vector<std::string_view>& text)
{
    constexpr std::uint64_t betweenParts = 0x13198a2e03707344ull;
    HashPair hashes;
    for (std::string_view line : addressee) hashes = hashPairWithLine(hashes, line);
    hashes = hashPairWithMark(hashes, betweenParts);
    for (std::string_view line : text) hashes = hashPairWithLine(hashes, line);
    return hashes;
}

TEST(RecordHashes, LinesThatDifferOnlyInWhereTheyBreakOrStandDiffer)
{
    using std::string_view_literals::operator""sv;
    const struct {
        HashPair a;
        HashPair b;
    } pairs[] = {
        {hashOf({"A", "B"}, {}), hashOf({"A"}, {"B"})},
        {hashOf({"AB"}, {}), hashOf({"A", "B"}, {})},
        {hashOf({}, {"ABCDEFGH"}), hashOf({}, {"ABCDEFGH\0"sv})},
        {hashOf({}, {"ABCDEFGHIJ"}), hashOf({}, {"ABCDEFGHIK"})},
        {hashOf({}, {"", "A"}), hashOf({}, {"A", ""})},
        {hashOf({"JOHN"}, {"HAPPY BIRTHDAY"}), hashOf({"JOHN"}, {"HAPPY BIRTHDAX"})},
    };
    for (const auto& pair : pairs) {
        EXPECT_NE(pair.a.hash, pair.b.hash);
        EXPECT_NE(pair.a.check, pair.b.check);
    }
    EXPECT_EQ(hashOf({"JOHN"}, {"HAPPY BIRTHDAY"}).hash, hashOf({"JOHN"}, {"HAPPY BIRTHDAY"}).hash);
    EXPECT_EQ(hashOf({"JOHN"}, {"HAPPY BIRTHDAY"}).check, hashOf({"JOHN"}, {"HAPPY BIRTHDAY"}).check);
}

}  // namespace
