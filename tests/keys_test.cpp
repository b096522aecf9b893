// Tests of the key decoder: byte sequences to keys, partial sequences, and
// the sequences that are dropped whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keys.h"

namespace {

struct KeyRow {
    std::string bytes;
    Key key;
};

std::string esc(std::string_view rest) { return "\x1b" + std::string(rest); }

TEST(DecodeKey, CompleteSequencesGiveTheirKeys)
{
    const KeyRow rows[] = {
        {"a", charKey('a')},
        {"\r", charKey(13)},
        {"\n", charKey(10)},
        {"\t", charKey(9)},
        {"\x03", charKey(3)},
        {"\x11", charKey(17)},
        {"\x1a", charKey(26)},
        {"\x7f", charKey(8)},
        {"\x08", charKey(8)},
        {std::string(1, '\0'), extKey(3)},
        {"\xc3\xa9", charKey(0x82)},      // e acute
        {"\xc3\x8d", charKey('I')},       // I acute: not in code page 437, its plain letter
        {"\xc5\x81", charKey('L')},       // L stroke
        {"\xe2\x94\x80", charKey(0xc4)},  // box drawing horizontal
        {"\xe2\x96\x88", charKey(0xdb)},  // full block
        {esc("[A"), extKey(scan::up)},
        {esc("OB"), extKey(scan::down)},
        {esc("[C"), extKey(scan::right)},
        {esc("OD"), extKey(scan::left)},
        {esc("[H"), extKey(scan::home)},
        {esc("OF"), extKey(scan::end)},
        {esc("[1~"), extKey(scan::home)},
        {esc("[7~"), extKey(scan::home)},
        {esc("[4~"), extKey(scan::end)},
        {esc("[8~"), extKey(scan::end)},
        {esc("[2~"), extKey(scan::ins)},
        {esc("[3~"), extKey(scan::del)},
        {esc("[5~"), extKey(scan::pgUp)},
        {esc("[6~"), extKey(scan::pgDn)},
        {esc("[1;5D"), extKey(115)},
        {esc("[1;5C"), extKey(116)},
        {esc("[1;5F"), extKey(117)},
        {esc("[6;5~"), extKey(118)},
        {esc("[1;5H"), extKey(119)},
        {esc("[5;5~"), extKey(132)},
        {esc("[8^"), extKey(117)},
        {esc("Od"), extKey(115)},
        {esc("OP"), extKey(59)},
        {esc("OS"), extKey(62)},
        {esc("[15~"), extKey(63)},
        {esc("[21~"), extKey(68)},
        {esc("[11~"), extKey(59)},
        {esc("[[A"), extKey(59)},
        {esc("[[E"), extKey(63)},
        {esc("[1;2P"), extKey(84)},
        {esc("O2P"), extKey(84)},
        {esc("[21;2~"), extKey(93)},
        {esc("[1;5Q"), extKey(95)},
        {esc("[21;5~"), extKey(103)},
        {esc("[1;3S"), extKey(107)},
        {esc("[21;3~"), extKey(113)},
        {esc("[23~"), extKey(133)},
        {esc("[24~"), extKey(134)},
        {esc("[23;2~"), extKey(135)},
        {esc("[24;2~"), extKey(136)},
        {esc("[23;5~"), extKey(137)},
        {esc("[24;5~"), extKey(138)},
        {esc("[23;3~"), extKey(139)},
        {esc("[24;3~"), extKey(140)},
        {esc("[Z"), extKey(scan::shiftTab)},
        {esc("OM"), charKey(13)},
        {esc("Oq"), charKey('1')},
        {esc("q"), extKey(16)},
    };
    for (const KeyRow& row : rows) {
        Decoded d = decodeKey(row.bytes, true);
        EXPECT_EQ(d.status, DecodeStatus::key) << testing::PrintToString(row.bytes);
        EXPECT_EQ(d.key, row.key) << testing::PrintToString(row.bytes);
        EXPECT_EQ(d.used, row.bytes.size()) << testing::PrintToString(row.bytes);
    }
}

TEST(DecodeKey, AltKeysFollowTheKeyboardRows)
{
    const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890-="};
    const int firstCodes[] = {16, 30, 44, 120};
    for (int r = 0; r < 4; ++r) {
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            const std::string bytes = esc(rows[r].substr(i, 1));
            Decoded d = decodeKey(bytes, true);
            EXPECT_EQ(d.key, extKey(static_cast<uint8_t>(firstCodes[r] + i))) << bytes;
            EXPECT_EQ(d.used, 2u);
        }
    }
    EXPECT_EQ(decodeKey(esc("M"), true).key, extKey(50));
    // ESC O and ESC P start sequences; alone at the end they are Alt keys.
    EXPECT_EQ(decodeKey(esc("O"), true).status, DecodeStatus::needMore);
    EXPECT_EQ(decodeKey(esc("O"), false).key, extKey(24));
    EXPECT_EQ(decodeKey(esc("P"), false).key, extKey(25));
}

TEST(DecodeKey, OnlyTheFirstKeyIsTaken)
{
    Decoded d = decodeKey(esc("[Aabc"), true);
    EXPECT_EQ(d.key, extKey(scan::up));
    EXPECT_EQ(d.used, 3u);
    d = decodeKey("\x1b\x1b[A", true);
    EXPECT_EQ(d.key, charKey(27));
    EXPECT_EQ(d.used, 1u);
}

TEST(DecodeKey, PartialSequencesWaitOrResolve)
{
    // bytes, then what they give when nothing more is coming: a key, or
    // (status noMatch) all bytes dropped.
    const struct {
        std::string bytes;
        DecodeStatus last;
        Key key;
    } rows[] = {
        {esc(""), DecodeStatus::key, charKey(27)},
        {esc("["), DecodeStatus::key, charKey(27)},
        {esc("[1;5"), DecodeStatus::noMatch, {}},
        {esc("[["), DecodeStatus::noMatch, {}},
        {esc("O5"), DecodeStatus::noMatch, {}},
        {esc("]0;title"), DecodeStatus::noMatch, {}},
        {esc("]0;title\x1b"), DecodeStatus::noMatch, {}},
        {"\xe2\x94", DecodeStatus::noMatch, {}},
        {"\xf0", DecodeStatus::noMatch, {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(decodeKey(row.bytes, true).status, DecodeStatus::needMore) << testing::PrintToString(row.bytes);
        Decoded d = decodeKey(row.bytes, false);
        EXPECT_EQ(d.status, row.last) << testing::PrintToString(row.bytes);
        EXPECT_EQ(d.used, row.last == DecodeStatus::key ? 1u : row.bytes.size());
        if (row.last == DecodeStatus::key) {
            EXPECT_EQ(d.key, row.key);
        }
    }
}

TEST(DecodeKey, UnknownAndMalformedSequencesAreDroppedWhole)
{
    // bytes (followed by "x" to show nothing past the drop is taken), and
    // how many bytes are dropped.
    const struct {
        std::string bytes;
        std::size_t dropped;
    } rows[] = {
        {esc("[1;5A"), 6},          // Ctrl-Up: no code
        {esc("[1;3C"), 6},          // Alt-Right: no code
        {esc("[1;6D"), 6},          // Ctrl-Shift-Left
        {esc("[3;5~"), 6},          // Ctrl-Del
        {esc("[25~"), 5},           // F13
        {esc("[200~"), 6},          // bracketed paste start
        {esc("[201~"), 6},          // and end
        {esc("[?1;2c"), 7},         // device attributes reply
        {esc("[12;40R"), 8},        // cursor position report
        {esc("[1 q"), 5},           // with an intermediate byte
        {esc("[[Z"), 4},
        {esc("Oz"), 3},
        {esc("]11;rgb:0/0/0\x07"), 15},
        {esc("]0;t\x1b\\"), 7},
        {esc("P1$r0m\x1b\\"), 9},
        {esc("_Gi=1;OK\x1b\\"), 11},
        {esc("^privacy\x1b\\"), 11},  // PM
        {esc("Xsos\x07"), 6},         // SOS
        {"\x80", 1},                // stray continuation byte
        {"\xbf", 1},
        {"\xff", 1},
        {"\xc0\x80", 2},            // overlong NUL
        {"\xe0\x80\xaf", 3},        // overlong slash
        {"\xed\xa0\x80", 3},        // surrogate
        {"\xf4\x90\x80\x80", 4},    // past U+10FFFF
        {"\xe2\x82\xac", 3},        // euro sign: not in code page 437
        {"\xc2\x85", 2},            // C1 control
        {"\xe2\x94" "x", 2},        // cut short by a plain byte
    };
    for (const auto& row : rows) {
        const std::string bytes = row.bytes + "x";
        for (bool moreMayCome : {true, false}) {
            Decoded d = decodeKey(bytes, moreMayCome);
            EXPECT_EQ(d.status, DecodeStatus::noMatch) << testing::PrintToString(row.bytes);
            EXPECT_EQ(d.used, row.dropped) << testing::PrintToString(row.bytes);
        }
    }
}

// All keys in `bytes` as the terminal reads them once they have all
// arrived: a partial sequence is resolved when nothing more comes.
std::vector<Key> keysOf(std::string_view bytes)
{
    std::vector<Key> keys;
    while (!bytes.empty()) {
        Decoded d = decodeKey(bytes, true);
        if (d.status == DecodeStatus::needMore) d = decodeKey(bytes, false);
        if (d.status == DecodeStatus::key) keys.push_back(d.key);
        bytes.remove_prefix(d.used);
    }
    return keys;
}

TEST(DecodeKey, EscapeBeforeAByteWithoutAltMeaningIsTwoKeys)
{
    const Key escKey = charKey(27);
    const struct {
        std::string bytes;
        std::vector<Key> keys;
    } rows[] = {
        {esc("\r"), {escKey, charKey(13)}},
        {esc("\rAB\r"), {escKey, charKey(13), charKey('A'), charKey('B'), charKey(13)}},
        {esc("\x7f"), {escKey, charKey(8)}},
        {esc("\t"), {escKey, charKey(9)}},
        {esc("\x01"), {escKey, charKey(1)}},
        {esc("!"), {escKey, charKey('!')}},
        {esc("\xc3\xa9"), {escKey, charKey(0x82)}},
        {esc("\x1b\r"), {escKey, escKey, charKey(13)}},
        // Alone at the end, the starts of sequences are typed keys too.
        {esc("["), {escKey, charKey('[')}},
        {esc("]"), {escKey, charKey(']')}},
        {esc("^"), {escKey, charKey('^')}},
        {esc("X"), {extKey(45)}},  // Alt-X
        {esc("a"), {extKey(30)}},  // Alt-A
        // PM and SOS strings are dropped up to their end, or up to an ESC.
        {esc("^note\x1b\\x"), {charKey('x')}},
        {esc("Xsos\x07y"), {charKey('y')}},
        {esc("^cut") + esc("[A"), {extKey(scan::up)}},
    };
    for (const auto& row : rows) EXPECT_EQ(keysOf(row.bytes), row.keys) << testing::PrintToString(row.bytes);
    // Escape is given at once when the byte after it is there: no wait.
    EXPECT_EQ(decodeKey(esc("\r"), true).key, escKey);
}

TEST(DecodeKey, ByteOutsideASequenceEndsItAndIsDecodedAnew)
{
    Decoded d = decodeKey(esc("[1\r"), true);
    EXPECT_EQ(d.status, DecodeStatus::noMatch);
    EXPECT_EQ(d.used, 3u);
    d = decodeKey(esc("]0;t\x1b[A"), true);
    EXPECT_EQ(d.status, DecodeStatus::noMatch);
    EXPECT_EQ(d.used, 5u);
}

TEST(DecodeKey, EndlessSequencesAreCutOff)
{
    Decoded d = decodeKey(esc("[") + std::string(300, '1'), true);
    EXPECT_EQ(d.status, DecodeStatus::noMatch);
    EXPECT_EQ(d.used, 302u);
    d = decodeKey(esc("]") + std::string(5000, 'a'), true);
    EXPECT_EQ(d.status, DecodeStatus::noMatch);
    EXPECT_EQ(d.used, 5002u);
}

// Every prefix and every byte value: no reads past the end (the sanitizer
// build checks), and progress for every answer but needMore.
TEST(DecodeKey, AlwaysMakesProgressWithinTheBuffer)
{
    std::string samples[] = {esc("[24;5~"), esc("]0;t\x1b\\"), "\xf0\x9f\x98\x80", esc("[[A"), esc("O2P")};
    for (const std::string& s : samples) {
        for (std::size_t n = 1; n <= s.size(); ++n) {
            std::string prefix = s.substr(0, n);
            Decoded d = decodeKey(prefix, false);
            EXPECT_NE(d.status, DecodeStatus::needMore);
            EXPECT_GE(d.used, 1u);
            EXPECT_LE(d.used, n);
        }
    }
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; b += 5) {
            const char x = static_cast<char>(a), y = static_cast<char>(b);
            for (const std::string& bytes : {std::string{x}, std::string{x, y}, esc(std::string{x}),
                                             esc(std::string{x, y})}) {
                for (bool moreMayCome : {true, false}) {
                    Decoded d = decodeKey(bytes, moreMayCome);
                    if (d.status == DecodeStatus::needMore) {
                        EXPECT_TRUE(moreMayCome) << testing::PrintToString(bytes);
                        continue;
                    }
                    EXPECT_GE(d.used, 1u);
                    EXPECT_LE(d.used, bytes.size());
                }
            }
        }
    }
}

}  // namespace
