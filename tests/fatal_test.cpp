// Tests of the ends of a run: the fatal report and the break on the screen,
// their key wait and exit status, and the message file written on every end.
#include <gtest/gtest.h>

#include <csignal>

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
    ::Run& run = con.run;
    ScratchDir dir;
    void SetUp() override { clearScreen(run); }
    void TearDown() override { closeChannelQuietly(run.channel); }
};

TEST_F(FatalTest, ReportGoesBelowTheCursorThenWaitsForANewKey)
{
    moveCursor(run, 10, 1);
    writeText(run, "Msg number? 7");
    con.type("ab");
    fatalError(run, "Disk full");
    EXPECT_EQ(run.end.status, ExitStatus::failure);
    EXPECT_TRUE(holdsPattern(shownAtTheEnd(run), "R10:Msg number\\? 7\n" + reportRow(11, "Disk full")));
}

TEST_F(FatalTest, ReportAtTheBottomScrollsAll25Rows)
{
    for (int r = 1; r <= screenRows; ++r) {
        moveCursor(run, r, 1);
        writeText(run, "row " + std::to_string(r));
    }
    con.type("ab");
    // Row 25 moves up with the others: one scroll for the report's row,
    // one for its line end and one for the line end after the key.
    fatalError(run, "Device I/O error");
    EXPECT_EQ(run.end.status, ExitStatus::failure);
    EXPECT_TRUE(holdsPattern(shownAtTheEnd(run), "^R1:row 4\n.*R22:row 25\n" + reportRow(23, "Device I/O error") + "$"));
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
    moveCursor(run, 5, 1);
    writeText(run, "N0CALL*Break*");
    con.type("ab");
    breakProgram(run);
    EXPECT_EQ(run.end.status, ExitStatus::interrupted);
    EXPECT_TRUE(holdsPattern(shownAtTheEnd(run), "^R5:N0CALL\\*Break\\*\nR6:Hit any key to return to system\n$"));
    // The only key was typed ahead and is dropped; the wait then finds no
    // terminal, which ends the run as a fatal end.
    ScriptedConsole next;
    next.type("b");
    next.closedAtScriptEnd = true;
    breakProgram(next.run);
    EXPECT_EQ(next.run.end.status, ExitStatus::failure);
}

// Once the end is decided the screens only return: nothing more is read,
// sounded, shown or written, and a later failure keeps the first status.
TEST_F(FatalTest, AfterTheEndIsDecidedTheConsoleAndTheFileStandStill)
{
    const std::string path = dir.file("msgs.txt");
    openMessageFile(run, path);
    writeFileLine(run, "SAVED");
    con.type("abc");
    breakProgram(run);
    const std::size_t keysLeft = con.script.size();
    writeText(run, "after the end");
    writeFileLine(run, "LATE");
    flushMessageFile(run);
    playErrorTone(run);
    fatalError(run, "Disk full");
    EXPECT_EQ(waitKey(run), Key{});
    EXPECT_EQ(promptLine(run), "");
    EXPECT_EQ(con.script.size(), keysLeft);
    EXPECT_EQ(consoleStats(run).errorTones, 0);
    EXPECT_EQ(run.end.status, ExitStatus::interrupted);
    EXPECT_EQ(shownAtTheEnd(run).find("after the end"), std::string::npos);
    EXPECT_EQ(readBytes(path), "SAVED\r\n");
}

TEST_F(FatalTest, EveryEndWritesTheBufferedLines)
{
    std::string path = dir.file("msgs.txt");
    struct Case {
        const char* what;
        void (*end)(::Run&);
        ExitStatus status;
    };
    const Case cases[] = {
        // The end main runs once the screens have returned.
        {"fatal", [](::Run& run) {
             fatalError(run, "Device fault");
             endProgram(run, ExitStatus::success);
         }, ExitStatus::failure},
        {"break", [](::Run& run) {
             breakProgram(run);
             endProgram(run, ExitStatus::success);
         }, ExitStatus::interrupted},
        {"normal", [](::Run& run) { endProgram(run, ExitStatus::success); }, ExitStatus::success},
        // No key is waited for: the script is empty by then.
        {"hangup", [](::Run& run) { endProgram(run, exitForSignal(SIGHUP)); }, exitForSignal(SIGHUP)},
    };
    for (const Case& c : cases) {
        writeBytes(path, "");
        con.type("ab");
        EXPECT_EXIT(
            {
                con.script.clear();
                if (c.status == ExitStatus::failure || c.status == ExitStatus::interrupted) con.type("ab");
                openMessageFile(run, path);
                writeFileLine(run, "SAVED");
                c.end(run);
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
            openMessageFile(run, path);
            writeFileLine(run, "RECORD");
            flushMessageFile(run);
            raise(SIGKILL);
        },
        KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readBytes(path), "RECORD\r\n");
}

TEST_F(FatalTest, AbruptEndWithoutAFileAndAFailureWhileEndingStillEnd)
{
    EXPECT_EXIT(endProgram(run, exitForSignal(SIGTERM)), ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(
        {
            // The terminal fails while the end presents the last screen.
            installConsoleIo(run, ConsoleIo{[](std::deque<Key>&, bool) { return inputGone; },
                                       [this](ScreenModel&) { fatalError(run, "Device fault"); }, [] {},
                                       [] { return std::timespec{}; }});
            endProgram(run, ExitStatus::success);
        },
        ExitedWithCode(exitCode(ExitStatus::success)), "");
}

}  // namespace
