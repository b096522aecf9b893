// Faults from outside the program: a full disk during a save, termination
// signals in the editor and in line entry, SIGKILL after a save, a terminal
// that stops reading for a while, and a terminal made too small and then
// large enough again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <string>

#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

// Earlier records the faults must leave alone.
const std::string earlierRecords = [] {
    std::string bytes;
    for (int i = 0; i < 12; ++i) bytes += "ST 02134 @ NTSOH \r\nNTS TRAFFIC TO 02134 \r\nOLD LINE " + std::to_string(i) + "\r\n/EX\r\n";
    return bytes;
}();

// The terminal device the program runs on, for a look at its settings
// after the program has gone (the harness keeps the pty open).
std::string terminalPath(const Session& s)
{
    char path[PATH_MAX] = {};
    ssize_t n = readlink(("/proc/" + std::to_string(s.pid()) + "/fd/0").c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Echo and line editing are back on, and the leave sequence was sent last
// (but for the note naming a recovery file): autowrap on and the cursor
// shown.
void expectTerminalRestored(const Session& s, const std::string& device, std::string_view note = "")
{
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << device;
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    close(fd);
    EXPECT_TRUE(settings.c_lflag & ECHO);
    EXPECT_TRUE(settings.c_lflag & ICANON);
    std::string raw = s.rawOutput();
    if (!note.empty()) {
        EXPECT_TRUE(raw.ends_with(std::string(note) + "\r\n")) << "no note at the end";
        raw.resize(raw.size() - note.size() - 2);
    }
    EXPECT_GT(raw.rfind("\x1b[?7h"), raw.rfind("\x1b[?7l"));
    EXPECT_TRUE(raw.ends_with("\x1b[?25h\x1b" "7\x1b[r\x1b" "8")) << "no leave sequence at the end";
}

void expectEarlierAndSavedRecords(const Session& s, std::size_t saved)
{
    std::string bytes = s.fileBytes("msgs.txt").value_or("");
    EXPECT_TRUE(bytes.starts_with(earlierRecords));
    FileRecords file = readRecords(bytes);
    ASSERT_TRUE(file.ok) << file.problem;
    EXPECT_EQ(file.records.size(), 12 + saved);
}

TEST(FaultsE2eTest, AFullDiskDuringASaveIsReportedAndKeepsTheEarlierRecords)
{
    Session s;
    ASSERT_TRUE(s.writeFile("msgs.txt", earlierRecords));
    // The file may grow a little, not by a whole record.
    ASSERT_NO_FATAL_FAILURE(saveUnderFileSizeLimit(s, earlierRecords.size() + 40));
    ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenDump();
    EXPECT_EQ(pressKeysUntilExit(s), exitedWith(1)) << s.screenDump();
    EXPECT_TRUE(s.fileBytes("msgs.txt").value_or("").starts_with(earlierRecords));
}

TEST(FaultsE2eTest, TerminationSignalsInTheEditorAndInLineEntryKeepTheSavesAndRestoreTheTerminal)
{
    const struct {
        int signal;
        bool inEditor;
    } cases[] = {{SIGHUP, true}, {SIGTERM, true}, {SIGHUP, false}, {SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.inEditor ? " in the editor" : " in line entry"));
        Session s;
        ASSERT_TRUE(s.writeFile("msgs.txt", earlierRecords));
        ASSERT_NO_FATAL_FAILURE(reachMenu(s));
        const std::string device = terminalPath(s);
        ASSERT_NO_FATAL_FAILURE(fillHeaderForm(s));
        ASSERT_NO_FATAL_FAILURE(saveMessage(s));
        if (c.inEditor) {
            ASSERT_NO_FATAL_FAILURE(openEditor(s));
            s.type("HALF A LINE");
            ASSERT_TRUE(s.waitForRow(2, "HALF A LINE")) << s.screenDump();
        } else {
            s.type("12");
            ASSERT_TRUE(s.waitForRow(15, "Enter selection: 12")) << s.screenDump();
        }
        kill(s.pid(), c.signal);
        EXPECT_EQ(s.waitForExit(), exitedWith(128 + c.signal)) << s.screenDump();
        ASSERT_NO_FATAL_FAILURE(expectEarlierAndSavedRecords(s, 1));
        // The half line typed after the save is kept in a recovery file.
        const std::string note = c.inEditor ? "tarvo: the unsaved message was written to msgs.txt.save" : "";
        EXPECT_EQ(s.fileBytes("msgs.txt.save").has_value(), c.inEditor);
        ASSERT_NO_FATAL_FAILURE(expectTerminalRestored(s, device, note));
    }
}

TEST(FaultsE2eTest, SigkillRightAfterASaveFindsTheRecordOnDisk)
{
    Session s;
    ASSERT_TRUE(s.writeFile("msgs.txt", earlierRecords));
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    ASSERT_NO_FATAL_FAILURE(fillHeaderForm(s));
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
    kill(s.pid(), SIGKILL);
    EXPECT_EQ(s.waitForExit(), killedBy(SIGKILL));
    expectEarlierAndSavedRecords(s, 2);
}

// The editor's text for one pass: line n of pass p, 78 characters.
std::string passLine(int pass, int line)
{
    std::string text;
    for (int i = 0; i < 78; ++i) text += static_cast<char>('!' + (pass * 7 + line * 3 + i) % 94);
    return text;
}

TEST(FaultsE2eTest, ATerminalThatStopsReadingLosesNoKey)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    ASSERT_NO_FATAL_FAILURE(openEditor(s));
    // Every pass rewrites the whole text, each key echoed with the cursor
    // status: far more output than the pty holds, so the program's writes
    // block while nothing is read, and then the keys back up. A lost return would shift every later
    // line; the last pass must show in full. The right arrows at the end
    // move the cursor on from line 1, column 2, one place each.
    constexpr int passes = 100;
    constexpr int rights = 500;
    std::string stream;
    for (int p = 0; p < passes; ++p)
        for (int n = 1; n <= 15; ++n) stream += passLine(p, n) + "\r";
    for (int i = 0; i < rights; ++i) stream += keys::right;
    std::size_t sent = s.sendWithoutReading(stream);
    // The pty stopped taking keys: the program had stopped reading them.
    ASSERT_LT(sent, stream.size());
    s.type(std::string_view(stream).substr(sent));
    const int row = 2 + rights / 78, col = 2 + rights % 78;
    ASSERT_TRUE(s.waitFor([&](const Session& t) { return t.cursor().row == row && t.cursor().col == col; },
                          Millis(30000)))
        << "sent before reading: " << sent << s.screenDump();
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(s.cellsText(n + 1, 2, 79), passLine(passes - 1, n)) << n;
    s.type(keys::ctrl('q'));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s));
}

TEST(FaultsE2eTest, ATooSmallTerminalShowsANoticeRefusesKeysAndTheScreenComesBackWhole)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    ASSERT_NO_FATAL_FAILURE(openEditor(s));
    s.type("BEFORE");
    ASSERT_TRUE(s.waitForRow(2, "BEFORE")) << s.screenDump();
    std::vector<std::string> before;
    for (int r = 1; r <= 25; ++r) before.push_back(s.rowText(r));

    s.resize(20, 60);
    ASSERT_TRUE(s.waitForText("Terminal too small")) << s.screenDump();
    // Keys typed meanwhile are typed blind: each rings the bell and none
    // acts, Ctrl-Q and Ctrl-E included.
    const std::string blind = "\rWHILE SMALL" + keys::ctrl('e') + keys::ctrl('q');
    const int bells = s.bells();
    s.type(blind);
    ASSERT_TRUE(s.waitFor([&](const Session& t) { return t.bells() == bells + static_cast<int>(blind.size()); }))
        << "bells: " << s.bells() - bells << s.screenDump();
    s.resize(25, 80);
    ASSERT_TRUE(s.waitForRow(2, "BEFORE")) << s.screenDump();
    ASSERT_TRUE(s.waitUntilSettled()) << s.screenDump();
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.rowText(r), before[r - 1]) << "row " << r;
    EXPECT_EQ(s.cursor().row, 2);
    EXPECT_EQ(s.cursor().col, 8);
    // Once the screen is back, keys act again.
    s.type("!");
    ASSERT_TRUE(s.waitForRow(2, "BEFORE!")) << s.screenDump();
    s.type(keys::ctrl('q'));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s));
}

}  // namespace
