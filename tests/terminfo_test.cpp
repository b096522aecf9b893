// Tests of the terminfo reader and of how the terminal edge tells a
// terminal that is not UTF-8 and what it can draw: the system's own entries,
// hand-made entries for the format's corners, and the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "edges/terminal.h"
#include "edges/terminfo.h"

namespace {

// Checks how compiled terminfo entries are parsed, how they are found in a list of folders, and
// which character set follows from the locale. legacyEntry builds entries byte by byte; they are
// parsed directly, damaged first, or written to a scratch folder for the lookup. The first test
// instead reads the system's entries from these folders and needs them installed. The locale test
// works through LC_ALL, which belongs to the whole process, and unsets it at the end.
const std::vector<std::string> systemFolders = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// A compiled entry in the 16-bit number format with the given strings at
// their standard positions (an empty one is left absent).
std::string legacyEntry(const std::vector<std::pair<int, std::string>>& strings, int stringCount = 156)
{
    // Low byte first: 156 becomes 0x9C 0x00. An offset of -1 becomes 0xFF 0xFF, the format's mark
    // for an absent string.
    auto shortBytes = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
    // The length is given so that the closing NUL is kept: 11 characters and the NUL make 12.
    const std::string names = std::string("test|a test\0", 12);  // 12 bytes: the numbers start even
    std::vector<int> offsets(static_cast<std::size_t>(stringCount), -1);
    std::string table;
    for (const auto& [index, text] : strings) {
        // The offset is the table's size before the string is added, so the first string has
        // offset 0. The index must be below stringCount.
        offsets[static_cast<std::size_t>(index)] = static_cast<int>(table.size());
        table += text + '\0';
    }
    // Six 16-bit fields, 12 bytes: the magic number, the size of the names, no booleans, one
    // number, the count of strings and the size of their table.
    std::string out = shortBytes(0432) + shortBytes(static_cast<int>(names.size())) + shortBytes(0) + shortBytes(1) +
                      shortBytes(stringCount) + shortBytes(static_cast<int>(table.size()));
    out += names + shortBytes(80);
    for (int o : offsets) out += shortBytes(o);
    return out + table;
}

TEST(TerminfoTest, TheSystemsEntriesGiveTheirLineDrawingStrings)
{
    struct Case {
        std::string name;
        LineDrawingStrings want;
    };
    // linux and vt100 switch sets with the shift-out and shift-in bytes, which first need enacs to
    // load the line drawing set. xterm-256color selects the set directly and has no enacs.
    const Case cases[] = {
        {"xterm-256color", {"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""}},
        {"linux", {"++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f", "\x1b)0"}},
        {"vt100", {"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f", "\x1b(B\x1b)0"}},
    };
    for (const Case& c : cases) {
        std::optional<LineDrawingStrings> entry = readTerminfoEntry(c.name, systemFolders);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->acsc, c.want.acsc) << c.name;
        EXPECT_EQ(entry->smacs, c.want.smacs) << c.name;
        EXPECT_EQ(entry->rmacs, c.want.rmacs) << c.name;
        EXPECT_EQ(entry->enacs, c.want.enacs) << c.name;
    }
}

TEST(TerminfoTest, HandMadeEntriesAndBrokenOnes)
{
    // In the standard order 25 is smacs, 38 is rmacs and 146 is acsc.
    const std::string good = legacyEntry({{25, "\x1b(0$<2/>"}, {38, "\x1b(B"}, {146, "qqxx"}});
    std::optional<LineDrawingStrings> entry = parseTerminfoEntry(good);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->smacs, "\x1b(0") << "padding is left out";
    EXPECT_EQ(entry->rmacs, "\x1b(B");
    EXPECT_EQ(entry->acsc, "qqxx");
    EXPECT_EQ(entry->enacs, "");

    // With 30 strings the positions end at 29, so acsc at 146 lies outside the entry. That counts
    // as absent, not as broken.
    EXPECT_EQ(parseTerminfoEntry(legacyEntry({{25, "\x1b(0"}}, 30))->acsc, "") << "an old entry without acsc";
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string pastTable = legacyEntry({{146, "qq"}});
    // Header 12, names 12, one number 2 and 146 offsets of 2 bytes lead to byte 318, the low byte
    // of acsc's offset. It becomes 127 in a table of 3 bytes, which drops this string but not the
    // entry.
    pastTable[12 + 12 + 2 + 146 * 2] = 0x7F;  // acsc's offset beyond the table
    // Nothing at all, a header one byte short, a table one byte short, and a wrong magic number.
    for (const std::string& broken : {std::string(), good.substr(0, 11), good.substr(0, good.size() - 1), badMagic})
        EXPECT_FALSE(parseTerminfoEntry(broken)) << broken.size() << " bytes";
    ASSERT_TRUE(parseTerminfoEntry(pastTable));
    EXPECT_EQ(parseTerminfoEntry(pastTable)->acsc, "");
}

TEST(TerminfoTest, EntriesAreFoundByLetterOrHexAndNamesStayInTheirFolder)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "terminfo-test";
    std::filesystem::remove_all(folder);
    // 74 is the hexadecimal code of 't', the first letter of the entry's name.
    std::filesystem::create_directories(folder / "74");
    std::ofstream(folder / "74" / "tarvo-test", std::ios::binary) << legacyEntry({{146, "qq"}, {25, "A"}, {38, "B"}});
    const std::vector<std::string> folders = {folder.string(), "/lib/terminfo"};
    EXPECT_EQ(readTerminfoEntry("tarvo-test", folders)->acsc, "qq");
    EXPECT_TRUE(readTerminfoEntry("xterm", folders)) << "the later folder";
    // Names with a slash must be refused, not followed as paths out of the folder for their
    // letter.
    for (const char* name : {"", "no-such-terminal", ".hidden", "x/../x/xterm", "../lib/terminfo/x/xterm"})
        EXPECT_FALSE(readTerminfoEntry(name, folders)) << name;
    std::filesystem::remove_all(folder);
}

// The locale decides, with LC_ALL set as a user would; the program's own
// locale is the same afterwards.
TEST(TerminfoTest, OnlyALocaleThatIsNotUtf8AsksForOtherGlyphs)
{
    // Copied into a string, because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    struct Case {
        const char* locale;
        bool utf8;
    };
    const Case cases[] = {
        {"C.UTF-8", true}, {"C", false}, {"POSIX", false},
        {"xx_YY.UTF-8", true},        // not installed: the name says UTF-8
        {"xx_YY.ISO-8859-1", false},  // not installed: plain ASCII
    };
    for (const Case& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        std::optional<TerminalCharset> charset = localeCharset("xterm-256color");
        // No charset means that the locale is UTF-8 and needs no replacement glyphs.
        EXPECT_EQ(!charset.has_value(), c.utf8) << c.locale;
        if (charset) {
            EXPECT_EQ(charset->enterLineDrawing, "\x1b(0") << c.locale;
            EXPECT_EQ(charset->localeByte['A'], 'A') << c.locale;
            // 0xC4 is the horizontal line in code page 437. None of these locales has a byte for
            // it, which -1 says.
            EXPECT_EQ(charset->localeByte[0xC4], -1) << c.locale;
        }
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << c.locale;
    }
    setenv("LC_ALL", "C", 1);
    // The locale alone decides that there is a charset; without a known terminal only its line
    // drawing strings are empty.
    EXPECT_EQ(localeCharset(nullptr)->acsc, "") << "no terminal named";
    EXPECT_EQ(localeCharset("no-such-terminal")->enterLineDrawing, "");
    unsetenv("LC_ALL");
}

TEST(TerminfoTest, CodesetBytesAreTheGlyphsTheSetHas)
{
    // Indexed by code page 437 code, with the byte of the named set as the value, or -1 where the
    // set lacks the glyph.
    const std::array<int, 256> latin1 = codesetBytes("ISO-8859-1");
    EXPECT_EQ(latin1['A'], 'A');
    EXPECT_EQ(latin1[0x82], 0xE9);  // é
    EXPECT_EQ(latin1[0xF8], 0xB0);  // °
    EXPECT_EQ(latin1[0xDA], -1);    // no corner
    const std::array<int, 256> ascii = codesetBytes("ANSI_X3.4-1968");
    EXPECT_EQ(ascii['~'], '~');
    EXPECT_EQ(ascii[0x82], -1);
    // An unknown set yields -1 even for plain letters; there is no fallback to ASCII here.
    EXPECT_EQ(codesetBytes("NO-SUCH-SET")['A'], -1);
}

}  // namespace
