// Tests of the ends of a run: the fatal report and the break on the screen,
// their key wait and exit status, and the message file written on every end.
#include <gtest/gtest.h>

#include <csignal>

#include "support/current_run.h"
#include "console/line_entry.h"
#include "console/message_file.h"
#include "edges/file_channel.h"
#include "console_fixture.h"
#include "end_fixture.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::KilledBySignal;

class FatalTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ScratchDir dir;
    void SetUp() override { clearScreen(currentRun()); }
    void TearDown() override { closeChannelQuietly(currentRun().channel); }
};

TEST_F(FatalTest, ReportGoesBelowTheCursorThenWaitsForANewKey)
{
    moveCursor(currentRun(), 10, 1);
    writeText(currentRun(), "Msg number? 7");
    con.type("ab");
    fatalError(currentRun(), "Disk full");
    EXPECT_EQ(currentRun().end.status, ExitStatus::failure);
    EXPECT_TRUE(holdsPattern(shownAtTheEnd(currentRun()), "R10:Msg number\\? 7\n" + reportRow(11, "Disk full")));
}

TEST_F(FatalTest, ReportAtTheBottomScrollsAll25Rows)
{
    for (int r = 1; r <= screenRows; ++r) {
        moveCursor(currentRun(), r, 1);
        writeText(currentRun(), "row " + std::to_string(r));
    }
    con.type("ab");
    // Row 25 moves up with the others: one scroll for the report's row,
    // one for its line end and one for the line end after the key.
    fatalError(currentRun(), "Device I/O error");
    EXPECT_EQ(currentRun().end.status, ExitStatus::failure);
    EXPECT_TRUE(holdsPattern(shownAtTheEnd(currentRun()), "^R1:row 4\n.*R22:row 25\n" + reportRow(23, "Device I/O error") + "$"));
}

TEST_F(FatalTest, AddressNamesTheCallingPlace)
{
    auto first = std::source_location::current();
    auto second = std::source_location::current();
    EXPECT_EQ(fatalAddress(first), fatalAddress(first));
    EXPECT_NE(fatalAddress(first), fatalAddress(second));
    char line[8];
    std::snprintf(line, sizeof line, "%04X", static_cast<unsigned>(first.line()));
    EXPECT_EQ(fatalAddress(first).substr(4), std::string(":") + line);
}

TEST_F(FatalTest, BreakWaitsForAKeyTypedAfterItAndEndsWith130)
{
    moveCursor(currentRun(), 5, 1);
    writeText(currentRun(), "N0CALL*Break*");
    con.type("ab");
    breakProgram(currentRun());
    EXPECT_EQ(currentRun().end.status, ExitStatus::interrupted);
    EXPECT_TRUE(holdsPattern(shownAtTheEnd(currentRun()), "^R5:N0CALL\\*Break\\*\nR6:Hit any key to return to system\n$"));
    // The only key was typed ahead and is dropped; the wait then finds no
    // terminal, which ends the run as a fatal end.
    ScriptedConsole next;
    next.type("b");
    next.closedAtScriptEnd = true;
    breakProgram(currentRun());
    EXPECT_EQ(currentRun().end.status, ExitStatus::failure);
}

// Once the end is decided the screens only return: nothing more is read,
// sounded, shown or written, and a later failure keeps the first status.
TEST_F(FatalTest, AfterTheEndIsDecidedTheConsoleAndTheFileStandStill)
{
    const std::string path = dir.file("msgs.txt");
    openMessageFile(currentRun(), path);
    writeFileLine(currentRun(), "SAVED");
    con.type("abc");
    breakProgram(currentRun());
    const std::size_t keysLeft = con.script.size();
    writeText(currentRun(), "after the end");
    writeFileLine(currentRun(), "LATE");
    flushMessageFile(currentRun());
    playErrorTone(currentRun());
    fatalError(currentRun(), "Disk full");
    EXPECT_EQ(waitKey(currentRun()), Key{});
    EXPECT_EQ(promptLine(currentRun()), "");
    EXPECT_EQ(con.script.size(), keysLeft);
    EXPECT_EQ(consoleStats(currentRun()).errorTones, 0);
    EXPECT_EQ(currentRun().end.status, ExitStatus::interrupted);
    EXPECT_EQ(shownAtTheEnd(currentRun()).find("after the end"), std::string::npos);
    EXPECT_EQ(readBytes(path), "SAVED\r\n");
}

TEST_F(FatalTest, EveryEndWritesTheBufferedLines)
{
    std::string path = dir.file("msgs.txt");
    struct Case {
        const char* what;
        void (*end)();
        ExitStatus status;
    };
    const Case cases[] = {
        // The end main runs once the screens have returned.
        {"fatal", [] {
             fatalError(currentRun(), "Device fault");
             endProgram(currentRun(), ExitStatus::success);
         }, ExitStatus::failure},
        {"break", [] {
             breakProgram(currentRun());
             endProgram(currentRun(), ExitStatus::success);
         }, ExitStatus::interrupted},
        {"normal", [] { endProgram(currentRun(), ExitStatus::success); }, ExitStatus::success},
        // No key is waited for: the script is empty by then.
        {"hangup", [] { endProgram(currentRun(), exitForSignal(SIGHUP)); }, exitForSignal(SIGHUP)},
    };
    for (const Case& c : cases) {
        writeBytes(path, "");
        con.type("ab");
        EXPECT_EXIT(
            {
                con.script.clear();
                if (c.status == ExitStatus::failure || c.status == ExitStatus::interrupted) con.type("ab");
                openMessageFile(currentRun(), path);
                writeFileLine(currentRun(), "SAVED");
                c.end();
            },
            ExitedWithCode(exitCode(c.status)), "")
            << c.what;
        EXPECT_EQ(readBytes(path), "SAVED\r\n") << c.what;
    }
}

TEST_F(FatalTest, FlushedRecordSurvivesAKill)
{
    std::string path = dir.file("msgs.txt");
    EXPECT_EXIT(
        {
            openMessageFile(currentRun(), path);
            writeFileLine(currentRun(), "RECORD");
            flushMessageFile(currentRun());
            raise(SIGKILL);
        },
        KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readBytes(path), "RECORD\r\n");
}

TEST_F(FatalTest, AbruptEndWithoutAFileAndAFailureWhileEndingStillEnd)
{
    EXPECT_EXIT(endProgram(currentRun(), exitForSignal(SIGTERM)), ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(
        {
            // The terminal fails while the end presents the last screen.
            installConsoleIo(currentRun(), ConsoleIo{[](std::deque<Key>&, bool) { return inputGone; },
                                       [](ScreenModel&) { fatalError(currentRun(), "Device fault"); }, [] {},
                                       [] { return std::timespec{}; }});
            endProgram(currentRun(), ExitStatus::success);
        },
        ExitedWithCode(exitCode(ExitStatus::success)), "");
}

}  // namespace
