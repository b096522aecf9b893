// The harness itself, checked against small shell programs whose output is
// known byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "harness.h"

namespace {

using e2e::Session;
using e2e::SessionOptions;

// Wraps a script as `/bin/sh -c script` with the other options at their defaults, so each test
// states the exact bytes its program writes. The tests start such a script, wait for a text that
// shows it has reached a known point, and only then type, resize or read. Scripts that end in a
// long sleep keep the terminal open meanwhile; the session's destructor kills them.
SessionOptions shell(const std::string& script)
{
    SessionOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", script};
    return options;
}

TEST(Harness, ReadsTextColoursAndCursorOfTheScreen)
{
    Session s;
    // Red on light grey "AB" at row 3, column 5; code page 437 glyphs; a
    // reversed blinking X; the cursor left hidden at row 10, column 40.
    ASSERT_TRUE(s.start(shell("printf '\\033[2J\\033[3;5H\\033[31;47mAB\\033[0m"
                              "\\033[4;1H\\342\\226\\210\\342\\226\\204\\342\\230\\272"
                              "\\033[5;80H\\033[7;5mX\\033[0m\\033[?25l\\033[10;40Hdone'; exec sleep 30")));
    // "done" is the script's last output, so everything before it is on the screen by now.
    ASSERT_TRUE(s.waitForText("done")) << s.screenDump();
    EXPECT_EQ(s.cellsText(3, 5, 6), "AB");
    EXPECT_EQ(s.rowText(3).size(), 80u);
    e2e::ScreenCell a = s.cell(3, 5);
    // SGR 31 and 47 select palette entries 1 and 7; a cell never written keeps the default colour,
    // reported as -1.
    EXPECT_EQ(a.fgIndex, 1);
    EXPECT_EQ(a.bgIndex, 7);
    EXPECT_EQ(s.cell(3, 7).fgIndex, -1);
    EXPECT_EQ(s.rowBytes(4).substr(0, 4), "\xDB\xDC\x01 ");
    EXPECT_EQ(s.cellsText(4, 1, 3), "█▄☺");
    e2e::ScreenCell x = s.cell(5, 80);
    EXPECT_EQ(x.glyph, "X");
    EXPECT_TRUE(x.reverse);
    EXPECT_TRUE(x.blink);
    EXPECT_FALSE(s.cell(5, 79).reverse);
    e2e::CursorState c = s.cursor();
    EXPECT_EQ(c.row, 10);
    // "done" starts in column 40 and fills 40 to 43, which leaves the cursor in 44.
    EXPECT_EQ(c.col, 44);
    EXPECT_FALSE(c.visible);
    EXPECT_NE(s.screenDump().find("10 |" + std::string(39, ' ') + "done"), std::string::npos);
}

TEST(Harness, ReportsExitCodesSignalsAndAFailedStart)
{
    {
        Session s;
        ASSERT_TRUE(s.start(shell("printf bye; exit 3")));
        EXPECT_EQ(s.waitForExit(), e2e::exitedWith(3));
        // Output written just before the end is not lost.
        EXPECT_EQ(s.cellsText(1, 1, 3), "bye");
        EXPECT_EQ(s.bytesReceived(), 3u);
    }
    {
        Session s;
        // `$$` is the shell's own pid. The signal kills it because the child starts with default
        // signal handling.
        ASSERT_TRUE(s.start(shell("kill -TERM $$")));
        EXPECT_EQ(s.waitForExit(), e2e::killedBy(SIGTERM));
    }
    {
        Session s;
        ASSERT_TRUE(s.start(shell("exec sleep 30")));
        // The 50 ms pass while the program sleeps, so the status comes back unfinished and the
        // session stays usable for the next wait.
        EXPECT_FALSE(s.waitForExit(e2e::Millis(50)).finished);
        EXPECT_FALSE(s.waitForText("never", e2e::Millis(50)));
    }
    {
        Session s;
        SessionOptions missing;
        // The directory exists, so chdir succeeds and it is execve that fails; its errno makes
        // start() return false.
        missing.program = s.directory() + "/no-such-program";
        EXPECT_FALSE(s.start(missing));
    }
}

TEST(Harness, TypedBytesReachTheProgram)
{
    Session s;
    // The program reads one line in raw mode and prints its bytes in octal.
    ASSERT_TRUE(s.start(shell("stty raw -echo; printf ready; "
                              "dd bs=1 count=6 2>/dev/null | od -An -c | tr -s ' ' > keys.txt; printf done")));
    // Waiting for "ready" ensures raw mode is on. Before that, Ctrl-C would raise SIGINT and Enter
    // would arrive as a newline.
    ASSERT_TRUE(s.waitForText("ready"));
    // The four calls send 1 + 3 + 1 + 1 = 6 bytes, exactly the count after which dd stops.
    s.type("a");
    s.type(e2e::keys::up);
    s.type(e2e::keys::ctrl('c'));
    s.type(e2e::keys::enter);
    ASSERT_EQ(s.waitForExit(), e2e::exitedWith(0)) << s.screenDump();
    EXPECT_EQ(s.fileBytes("keys.txt"), " a 033 [ A 003 \\r\n");
}

TEST(Harness, RunsInAFreshDirectoryWithItsOwnEnvironment)
{
    std::string dir;
    {
        Session s;
        dir = s.directory();
        EXPECT_TRUE(s.fileNames().empty());
        ASSERT_TRUE(s.writeFile("in.txt", "given"));
        // `stty size` asks the terminal on its standard input and prints rows, then columns: "30
        // 100" here.
        SessionOptions options = shell("cat in.txt > out.txt; printf \"$TERM|$LANG|$EXTRA|$(stty size)\" >> out.txt");
        options.env = {{"EXTRA", "yes"}};
        options.rows = 30;
        options.cols = 100;
        ASSERT_TRUE(s.start(options));
        ASSERT_EQ(s.waitForExit(), e2e::exitedWith(0));
        EXPECT_EQ(s.fileBytes("out.txt"), "given" "xterm-256color|C.UTF-8|yes|30 100");
        EXPECT_EQ(s.fileNames(), (std::vector<std::string>{"in.txt", "out.txt"}));
        EXPECT_FALSE(s.fileBytes("absent").has_value());
        EXPECT_EQ(s.rowText(30).size(), 100u);
    }
    // The inner scope has ended, so the destructor has already removed the directory.
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(Harness, ResizeSignalsTheProgram)
{
    Session s;
    // The trap is set before "start" is printed, so the resize cannot come too early. The sleep
    // runs in the background because a shell runs a trap only after a foreground command ends,
    // whereas `wait` is interrupted at once.
    ASSERT_TRUE(s.start(shell("trap 'printf \"\\033[2J\\033[Hsize $(stty size)\"' WINCH; printf start; "
                              "while :; do sleep 30 & wait; done")));
    ASSERT_TRUE(s.waitForText("start"));
    s.resize(40, 120);
    ASSERT_TRUE(s.waitForText("size 40 120")) << s.screenDump();
    EXPECT_EQ(s.rows(), 40);
    EXPECT_EQ(s.rowText(40).size(), 120u);
}

TEST(Harness, SettlesAfterABurstAndCountsBytesSinceAMark)
{
    Session s;
    ASSERT_TRUE(s.start(shell("printf one; read x; printf two; printf three; exec sleep 30")));
    ASSERT_TRUE(s.waitForText("one"));
    // Marked after "one" has arrived and before typing, so the count covers only the echo and what
    // follows it.
    s.markBytes();
    s.type("\r");
    ASSERT_TRUE(s.waitUntilSettled());
    EXPECT_NE(s.rowText(2).find("twothree"), std::string::npos) << s.screenDump();
    // The typed Enter comes back as the echo CR LF.
    EXPECT_EQ(s.bytesSinceMark(), 10u);
}

}  // namespace
