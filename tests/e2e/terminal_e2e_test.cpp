// The program on the terminals a newcomer has: 80x24, where row 25 (the
// function-key legend) is not shown, and terminals that are not UTF-8,
// where the box and the title art come in the terminal's line-drawing set
// or as ASCII.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "flows.h"
#include "harness.h"

namespace {

using namespace e2e;

// Two sessions given the same keys, each screen compared row for row.
struct InStep {
    Session reference;  // 25 rows, UTF-8
    Session other;

    void start(const SessionOptions& otherOptions)
    {
        ASSERT_TRUE(reference.start());
        ASSERT_TRUE(other.start(otherOptions));
    }
    // Both get `keys` and show `landmark`, then have settled.
    void press(std::string_view keys, std::string_view landmark)
    {
        for (Session* s : {&reference, &other}) {
            s->type(keys);
            ASSERT_TRUE(s->waitForText(landmark)) << s->screenDump();
            ASSERT_TRUE(s->waitUntilSettled()) << s->screenDump();
        }
    }
    // Rows 1 to `rows` hold the same characters (code page 437 codes) and
    // the cursor stands in the same place.
    void expectSameScreen(int rows, const std::string& screen)
    {
        for (int r = 1; r <= rows; ++r)
            EXPECT_EQ(other.rowBytes(r), reference.rowBytes(r)) << screen << ", row " << r << other.screenDump();
        EXPECT_EQ(other.cursor().row, reference.cursor().row) << screen;
        EXPECT_EQ(other.cursor().col, reference.cursor().col) << screen;
        EXPECT_EQ(other.cursor().visible, reference.cursor().visible) << screen;
    }
    // Every screen from the title to the exit question; `check` after each.
    template <typename Check>
    void walkThroughScreens(Check check)
    {
        check("title");
        ASSERT_NO_FATAL_FAILURE(press("x", "or press any key to continue."));
        check("warning");
        ASSERT_NO_FATAL_FAILURE(press("x", "Enter your call sign:"));
        check("setup");
        // Ctrl-T switches the legend on: row 25 of the later screens.
        ASSERT_NO_FATAL_FAILURE(press(keys::ctrl('t') + "N0CALL\r7\rmsgs.txt\rN\rANYTOWN OH\r", "Enter selection:"));
        EXPECT_NE(reference.rowText(25).find("1       2"), std::string::npos) << reference.screenDump();
        check("menu");
        ASSERT_NO_FATAL_FAILURE(press("1\r", "To element:"));
        ASSERT_NO_FATAL_FAILURE(press("MARY SAMPLE\r12 ELM STREET\rCENTERVILLE\rOH\r45000\r", "Phone:"));
        check("header form");
        ASSERT_NO_FATAL_FAILURE(press("\rR\r\rBOB\r\r\r\r\r\r", "Enter selection:"));
        ASSERT_NO_FATAL_FAILURE(press("2\r", "CTRL/Q - quit (menu)"));
        ASSERT_NO_FATAL_FAILURE(press("HAPPY BIRTHDAY", "HAPPY BIRTHDAY"));
        check("editor");
        ASSERT_NO_FATAL_FAILURE(press(keys::ctrl('q'), "Enter selection:"));
        ASSERT_NO_FATAL_FAILURE(press("3\r", "(S)ave to disk file"));
        check("preview");
        ASSERT_NO_FATAL_FAILURE(press("S", "Enter selection:"));
        ASSERT_NO_FATAL_FAILURE(press("4\r", "otherwise just press the RETURN."));
        check("exit question");
        for (Session* s : {&reference, &other}) {
            s->type("\r");
            EXPECT_EQ(s->waitForExit(), exitedWith(0)) << s->screenDump();
        }
    }
};

TEST(TerminalE2eTest, EveryScreenShowsOnTwentyFourRowsAsOnTwentyFive)
{
    InStep run;
    SessionOptions shortTerminal;
    shortTerminal.rows = 24;
    ASSERT_NO_FATAL_FAILURE(run.start(shortTerminal));
    ASSERT_NO_FATAL_FAILURE(run.press("", "Press any key to continue"));
    ASSERT_NO_FATAL_FAILURE(run.walkThroughScreens([&](const std::string& screen) {
        run.expectSameScreen(24, screen);
        if (screen == "editor") {
            EXPECT_EQ(run.other.rowText(24), "└" + [] {
                std::string s;
                for (int i = 0; i < 78; ++i) s += "─";
                return s;
            }() + "┘");
        }
    }));
    const std::string& raw = run.other.rawOutput();
    for (const char* move : {"\x1b[25H", "\x1b[25;"})
        EXPECT_EQ(raw.find(move), std::string::npos) << "row 25 addressed on 24 rows";
    EXPECT_EQ(run.other.rawOutput().find("Terminal too small"), std::string::npos);
}

TEST(TerminalE2eTest, ResizesBetweenTwentyFourAndTwentyFiveRowsRedrawTheEditor)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    ASSERT_NO_FATAL_FAILURE(openEditor(s));
    s.type("BEFORE");
    ASSERT_TRUE(s.waitForRow(2, "BEFORE")) << s.screenDump();
    ASSERT_TRUE(s.waitUntilSettled());
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(s.rowText(r));

    const std::string typed[] = {"1", "2", "3", "4"};
    int shown = 0;
    for (int height : {24, 25, 23, 24}) {
        s.resize(height, 80);
        if (height < 24) {
            ASSERT_TRUE(s.waitForText("Terminal too small: tarvo needs 80x24, this one is 80x23")) << s.screenDump();
            continue;
        }
        const int bells = s.bells();
        ASSERT_TRUE(s.waitForRow(2, rows[1])) << height << " rows" << s.screenDump();
        s.type(typed[shown]);
        rows[1].replace(rows[1].find("BEFORE") + 6 + static_cast<std::size_t>(shown), 1, typed[shown]);
        ++shown;
        ASSERT_TRUE(s.waitForRow(2, rows[1])) << height << " rows" << s.screenDump();
        ASSERT_TRUE(s.waitUntilSettled());
        for (int r = 1; r <= height; ++r) {
            if (r == 19)
                EXPECT_NE(s.rowText(r).find("Col =  " + std::to_string(7 + shown)), std::string::npos) << s.rowText(r);
            else
                EXPECT_EQ(s.rowText(r), rows[static_cast<std::size_t>(r - 1)]) << height << " rows, row " << r;
        }
        EXPECT_EQ(s.cursor().row, 2);
        EXPECT_EQ(s.cursor().col, 8 + shown);
        EXPECT_EQ(s.bells(), bells) << "the key was taken";
    }
    s.type(keys::ctrl('q'));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s));
}

// LANG=C on an xterm: the box comes in the line-drawing set and reads as the
// same characters, the title art as '#'; no byte above 0x7F is sent, and
// the terminal is left outside the set.
TEST(TerminalE2eTest, NotUtf8TheBoxComesInTheLineDrawingSetAndTheTitleArtInAscii)
{
    InStep run;
    SessionOptions plain;
    plain.locale = "C";
    ASSERT_NO_FATAL_FAILURE(run.start(plain));
    ASSERT_NO_FATAL_FAILURE(run.press("", "Press any key to continue"));
    ASSERT_NO_FATAL_FAILURE(run.walkThroughScreens([&](const std::string& screen) {
        if (screen != "title") return run.expectSameScreen(25, screen);
        for (int r = 1; r <= 25; ++r) {
            std::string want = run.reference.rowBytes(r);
            std::replace_if(want.begin(), want.end(), [](char c) {
                return c == '\xDB' || c == '\xDC' || c == '\xDF';
            }, '#');
            EXPECT_EQ(run.other.rowBytes(r), want) << "title row " << r;
        }
        EXPECT_EQ(run.other.rowText(4).substr(10, 14), "#######  #####");
    }));
    const std::string& raw = run.other.rawOutput();
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    ASSERT_NE(raw.find("\x1b(0"), std::string::npos);
    EXPECT_GT(raw.rfind("\x1b(B"), raw.rfind("\x1b(0")) << "left inside the line-drawing set";
}

// A terminal without a terminfo entry: the box in '+', '-' and '|'.
TEST(TerminalE2eTest, NotUtf8WithoutALineDrawingSetTheBoxIsAscii)
{
    Session s;
    SessionOptions options;
    options.locale = "C";
    options.term = "tarvo-unknown-terminal";
    ASSERT_NO_FATAL_FAILURE(reachMenu(s, {}, options));
    ASSERT_NO_FATAL_FAILURE(openEditor(s));
    ASSERT_TRUE(s.waitUntilSettled());
    const std::string top = s.rowText(1), middle = s.rowText(2), rule = s.rowText(17), bottom = s.rowText(24);
    EXPECT_EQ(top.substr(0, 3) + top.substr(77), "+--" "--+") << s.screenDump();
    EXPECT_EQ(middle.substr(0, 1) + middle.substr(79), "||");
    EXPECT_EQ(rule, "+" + std::string(78, '-') + "+");
    EXPECT_EQ(bottom, "+" + std::string(78, '-') + "+");
    const std::string& raw = s.rawOutput();
    EXPECT_EQ(raw.find("\x1b(0"), std::string::npos);
    s.type(keys::ctrl('q'));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s));
}

// A break at a prompt on the last row writes its report below it, onto
// row 25: a terminal of 24 rows shows rows 2 to 25 then, so the report and
// its question are not lost.
TEST(TerminalE2eTest, AReportThatReachesRow25ShowsOnTwentyFourRows)
{
    Session s;
    SessionOptions options;
    options.rows = 24;
    ASSERT_NO_FATAL_FAILURE(passStartScreens(s, options));
    s.type("N0CALL\r");
    for (int i = 0; i < 12; ++i) s.type("12a\r");
    ASSERT_TRUE(s.waitForRow(23, "Redo from start")) << s.screenDump();
    ASSERT_TRUE(s.waitUntilSettled());
    const std::string redo = s.rowText(23);
    s.type("7" + keys::ctrl('c'));
    ASSERT_TRUE(s.waitForRow(24, "Hit any key to return to system")) << s.screenDump();
    EXPECT_EQ(s.rowText(22), redo) << "one row up" << s.screenDump();
    EXPECT_NE(s.rowText(23).find("7*Break*"), std::string::npos) << s.screenDump();
    EXPECT_EQ(pressKeysUntilExit(s), exitedWith(130)) << s.screenDump();
}

}  // namespace
