// Soak through the real terminal: tens of thousands of random keystrokes
// (characters, control characters, escape sequences, pastes and ESC typed
// with a carriage return)
// typed into the editor in bursts, each round ending back at the menu with
// a save. Every round waits for the program to get there before the next,
// so the test keeps pace with the program on a slow machine. Afterwards the
// file must hold one whole record for every save, and the run ends cleanly.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "screen/cp437.h"
#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

constexpr int rounds = 40;
constexpr int keysPerBurst = 600;

// One random key as the terminal sends it. Ctrl-Q would leave the editor
// early, Ctrl-A would open the ARL list in its place, and ESC would make the
// next random bytes a sequence, so none of them is typed here.
std::string randomKey(std::mt19937& rng)
{
    static const std::string_view sequences[] = {
        keys::up, keys::down, keys::left, keys::right, keys::home, keys::end, keys::ins, keys::del,
        keys::pgUp, keys::pgDn, keys::ctrlLeft, keys::ctrlRight, keys::shiftTab, "\x1bOA", "\x1b[1;2C",
    };
    int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    if (kind < 60) return std::string(1, static_cast<char>(std::uniform_int_distribution<int>(' ', '~')(rng)));
    if (kind < 72) return cp437Utf8(static_cast<uint8_t>(std::uniform_int_distribution<int>(0x80, 0xFF)(rng)));
    if (kind < 85) {
        int c;
        do c = std::uniform_int_distribution<int>(1, 31)(rng);
        while (c == 1 || c == 17 || c == 27);
        return std::string(1, static_cast<char>(c));
    }
    if (kind < 97) return keys::f(std::uniform_int_distribution<int>(1, 12)(rng));
    return std::string(sequences[std::uniform_int_distribution<std::size_t>(0, std::size(sequences) - 1)(rng)]);
}

bool shows(const Session& s, std::string_view text)
{
    for (int r = 1; r <= s.rows(); ++r)
        if (s.rowText(r).find(text) != std::string::npos) return true;
    return false;
}

// ESC and a carriage return typed together, waited for: the editor refuses
// the ESC, stores nothing for it, and the return starts the next line.
void typeEscapeAndReturn(Session& s)
{
    CursorState at = s.cursor();
    const std::string under = s.cell(at.row, at.col).glyph;
    s.type("\x1b\r");
    const int row = at.row == 16 ? 2 : at.row + 1;
    ASSERT_TRUE(s.waitFor([&](const Session& t) { return t.cursor().row == row && t.cursor().col == 2; }))
        << s.screenDump();
    EXPECT_EQ(s.cell(at.row, at.col).glyph, under) << s.screenDump();
}

// One burst into the editor: keys in pastes of random length, ESC with a
// return now and then; back at the menu with Ctrl-Q.
void typeBurst(Session& s, std::mt19937& rng)
{
    ASSERT_NO_FATAL_FAILURE(openEditor(s));
    int typed = 0;
    while (typed < keysPerBurst) {
        std::string paste;
        int length = std::uniform_int_distribution<int>(1, 80)(rng);
        for (int i = 0; i < length; ++i) paste += randomKey(rng);
        s.type(paste);
        typed += length;
        if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
            ASSERT_TRUE(s.waitUntilSettled()) << s.screenDump();
            ASSERT_NO_FATAL_FAILURE(typeEscapeAndReturn(s));
            ++typed;
        }
    }
    s.type(keys::ctrl('q'));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
}

TEST(SoakE2eTest, RandomKeysForManyRoundsKeepEverySavedRecordWhole)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    ASSERT_NO_FATAL_FAILURE(fillHeaderForm(s));
    std::mt19937 rng(20240611);
    int saves = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(typeBurst(s, rng));
        s.type("3\r");
        ASSERT_TRUE(s.waitForText("(S)ave to disk file")) << s.screenDump();
        s.type("S");
        // The random text may start a line with /EX or /AB: the save is then
        // refused with a notice, and M goes back to the menu.
        ASSERT_TRUE(s.waitFor([](const Session& t) {
            return shows(t, "Enter selection:") || shows(t, "the board would");
        })) << s.screenDump();
        if (shows(s, "Enter selection:")) {
            ++saves;
        } else {
            s.type("M");
            ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
        }
    }
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s, "B"));

    FileRecords file = readRecords(s.fileBytes("msgs.txt").value_or("missing"));
    ASSERT_TRUE(file.ok) << file.problem;
    EXPECT_GE(saves, rounds - 2);
    ASSERT_EQ(static_cast<int>(file.records.size()), saves);
    EXPECT_EQ(file.logOffLines, 1);
    // Each record carries the next message number at the start of its preamble.
    for (int i = 0; i < saves; ++i)
        EXPECT_TRUE(file.records[static_cast<std::size_t>(i)][2].starts_with(std::to_string(7 + i) + " ")) << i;
}

}  // namespace
