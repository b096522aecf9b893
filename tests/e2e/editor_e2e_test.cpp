// The text editor reached through the real program's start-up, setup and
// main menu on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "flows.h"
#include "harness.h"

namespace {

using namespace e2e;

bool mapsSoundLibrary(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return maps.find("libasound.so") != std::string::npos;
}

std::string line(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "─";
    return s;
}

class EditorE2eTest : public ::testing::Test {
protected:
    Session s;

    void reachMenu() { ASSERT_NO_FATAL_FAILURE(e2e::reachMenu(s)); }

    void openEditor()
    {
        s.type("2\r");
        ASSERT_TRUE(s.waitForText("CTRL/R - erase to end message")) << s.screenDump();
        ASSERT_TRUE(waitForCursor(2, 2)) << s.screenDump();
    }

    void quitEditor()
    {
        s.type(keys::ctrl('q'));
        ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    }

    [[nodiscard]] bool waitForCursor(int row, int col)
    {
        return s.waitFor([row, col](const Session& t) {
            CursorState c = t.cursor();
            return c.row == row && c.col == col && c.visible;
        });
    }
};

TEST_F(EditorE2eTest, TypedTextIsShownAndKeptForTheNextVisit)
{
    reachMenu();
    openEditor();
    // The title " msgs.txt " centred at column 35, black on light grey.
    EXPECT_EQ(s.rowText(1), "┌" + line(33) + " msgs.txt " + line(35) + "┐") << s.screenDump();
    auto background = [this](int col) { return s.cell(1, col).reverse ? s.cell(1, col).fg : s.cell(1, col).bg; };
    EXPECT_NE(background(35), background(34)) << s.screenDump();
    EXPECT_EQ(background(44), background(35)) << s.screenDump();
    EXPECT_EQ(background(45), background(34)) << s.screenDump();

    s.type("HELLO");
    s.type(keys::tab);  // refused: neither stored nor shown, the cursor stays
    s.type(keys::down);
    s.type("W");
    ASSERT_TRUE(s.waitFor([](const Session& t) { return t.cellsText(19, 65, 73) == "Col =  7 "; }))
        << s.screenDump();
    EXPECT_EQ(s.cellsText(20, 65, 73), "Row =  2 ") << s.screenDump();
    EXPECT_EQ(s.cellsText(2, 1, 8), "│HELLO  ") << s.screenDump();
    EXPECT_EQ(s.cellsText(3, 1, 8), "│     W ") << s.screenDump();
    EXPECT_TRUE(waitForCursor(3, 8)) << s.screenDump();
    quitEditor();

    openEditor();
    EXPECT_EQ(s.cellsText(2, 1, 8), "│HELLO  ") << s.screenDump();
    EXPECT_EQ(s.cellsText(3, 1, 8), "│     W ") << s.screenDump();
    EXPECT_EQ(s.cellsText(19, 65, 72), "Col =  1") << s.screenDump();
    quitEditor();

    s.type("4\r");
    ASSERT_TRUE(s.waitForText("otherwise just press the RETURN.")) << s.screenDump();
    s.type(keys::enter);
    EXPECT_EQ(s.waitForExit(), exitedWith(0)) << s.screenDump();
}

// The sound library costs start-up time and memory, so it is loaded by the
// first chirp and not before: the column-74 bell is the terminal's.
TEST_F(EditorE2eTest, TheSoundLibraryIsLoadedByTheFirstChirpOnly)
{
    reachMenu();
    openEditor();
    s.type(std::string(78, 'A'));
    ASSERT_TRUE(s.waitFor([](const Session& t) { return t.bells() >= 1 && t.cellsText(19, 65, 73) == "Col =  78"; }))
        << s.screenDump();
    EXPECT_FALSE(mapsSoundLibrary(s.pid()));

    s.type(keys::enter);
    s.type(keys::backspace);  // at the first column: the error chirp
    s.type("Z");              // shown only once the chirp has been queued or rung
    ASSERT_TRUE(s.waitFor([](const Session& t) { return t.cellsText(3, 2, 2) == "Z"; })) << s.screenDump();
    EXPECT_TRUE(mapsSoundLibrary(s.pid()));
    quitEditor();
    leaveProgram(s);
}

}  // namespace
