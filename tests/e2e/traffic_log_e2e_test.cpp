// The station remembered across runs: a save leaves its line in the
// traffic log, the next run's setup offers the kept answers and the next
// number, and a number used already is warned of in the preview.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

// The settings file of the session's home, owner-only as the program wants it.
void writeSettings(const Session& s, const std::string& text)
{
    const std::string dir = s.homeDirectory() + "/config/tarvo";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/tarvo.conf") << text;
    chmod((dir + "/tarvo.conf").c_str(), 0600);
}

void writeStationLog(const Session& s, const std::string& text)
{
    const std::string dir = s.homeDirectory() + "/state/tarvo";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/traffic.log", std::ios::binary) << text;
}

// Another session that keeps the station's settings and state in `first`'s home.
SessionOptions sharingHomeOf(const Session& first)
{
    SessionOptions options;
    options.env = {{"XDG_STATE_HOME", first.homeDirectory() + "/state"},
                   {"XDG_CONFIG_HOME", first.homeDirectory() + "/config"}};
    return options;
}

std::string thisYear()
{
    return traffic::utcStamp(std::time(nullptr)).substr(0, 4);
}

void saveMaryMessage(Session& s)
{
    ASSERT_NO_FATAL_FAILURE(enterHeaderFields(s, {"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE", "OH", "45000",
                                                  "513 555 0100", "R", "", "BOB", "", "", "", "", ""}));
    ASSERT_NO_FATAL_FAILURE(enterText(s, "HAPPY BIRTHDAY X LOVE"));
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
}

TEST(TrafficLogE2eTest, ASaveIsLoggedAndTheNextRunOffersTheKeptAnswersAndTheNextNumber)
{
    Session first;
    writeSettings(first, "call = N0CALL\nown-names = BOB\n");
    ASSERT_NO_FATAL_FAILURE(passStartScreens(first));
    // The settings file's call is offered where no run kept one; nothing
    // is offered for the number of a station with no history.
    ASSERT_TRUE(first.waitForRow(4, "Enter your call sign: N0CALL")) << first.screenDump();
    first.type("\r");
    ASSERT_TRUE(first.waitFor([](const Session& t) { return t.cursor().row == 6 && t.cursor().col == 43; }))
        << first.screenDump();
    first.type("7\rmsgs.txt\rN\r\"ANYTOWN, OH\"\r");
    ASSERT_TRUE(first.waitForText("Enter selection:")) << first.screenDump();
    ASSERT_NO_FATAL_FAILURE(saveMaryMessage(first));

    const std::vector<traffic::Entry> logged = stationLog(first);
    ASSERT_EQ(logged.size(), 1u) << stationLogText(first);
    const traffic::Entry& line = logged[0];
    EXPECT_EQ(line.kind, "originated");
    EXPECT_EQ(line.station + " " + line.number + " " + line.precedence + " " + line.check, "N0CALL 7 R 4");
    EXPECT_EQ(line.place, "ANYTOWN, OH");
    EXPECT_EQ(line.zip + " " + line.addressee, "45000 MARY SAMPLE");
    EXPECT_EQ(line.party, "own");  // signed BOB, one of the station's own names
    EXPECT_EQ(line.file, first.directory() + "/msgs.txt");
    EXPECT_EQ(line.when.substr(0, 4), thisYear());
    EXPECT_EQ(line.timeFiled.size(), 5u);
    ASSERT_NO_FATAL_FAILURE(leaveProgram(first));

    Session second;
    ASSERT_NO_FATAL_FAILURE(passStartScreens(second, sharingHomeOf(first)));
    ASSERT_TRUE(second.waitForRow(4, "Enter your call sign: N0CALL")) << second.screenDump();
    second.type("\r");
    ASSERT_TRUE(second.waitForRow(6, "Enter beginning message number:  8")) << second.screenDump();
    second.type("\r");
    ASSERT_TRUE(second.waitForRow(8, "Enter name of message file:  msgs.txt")) << second.screenDump();
    second.type("\r");
    ASSERT_TRUE(second.waitForRow(10, "Use ARL abbreviated messages (Y/N):N")) << second.screenDump();
    second.type("\r");
    ASSERT_TRUE(second.waitForRow(12, "Place of origin (city, state): \"ANYTOWN, OH\"")) << second.screenDump();
    second.type("\r");
    ASSERT_TRUE(second.waitForText("Enter selection:")) << second.screenDump();
    ASSERT_NO_FATAL_FAILURE(saveMaryMessage(second));
    ASSERT_NO_FATAL_FAILURE(leaveProgram(second));
    const std::vector<traffic::Entry> both = stationLog(first);
    ASSERT_EQ(both.size(), 2u) << stationLogText(first);
    EXPECT_EQ(both[1].number, "8");
    EXPECT_EQ(both[1].place, "ANYTOWN, OH");
}

TEST(TrafficLogE2eTest, ANumberUsedAlreadyThisYearIsWarnedOfInThePreview)
{
    Session s;
    traffic::Entry used;
    used.when = thisYear() + "-01-01T08:00:00Z";
    used.kind = "originated";
    used.station = "N0CALL";
    used.number = "7";
    writeStationLog(s, traffic::headerLine() + traffic::formatLine(used));
    ASSERT_NO_FATAL_FAILURE(passStartScreens(s));
    s.type("N0CALL\r");
    ASSERT_TRUE(s.waitForRow(6, "Enter beginning message number:  8")) << s.screenDump();
    s.type("7\rmsgs.txt\rN\rANYTOWN OH\r");  // the 7 typed first replaces the 8 offered
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(enterHeaderFields(s, {"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE", "OH", "45000",
                                                  "513 555 0100", "R", "", "BOB", "", "", "", "", ""}));
    ASSERT_NO_FATAL_FAILURE(enterText(s, "HAPPY BIRTHDAY X LOVE"));
    s.type("3\r");
    ASSERT_TRUE(s.waitForRow(24, "Warning: number 7 used already on " + thisYear() + "-01-01")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s));
    EXPECT_EQ(stationLog(s).size(), 2u);
}

// One run that saves a message and leaves, killed by strace at the `n`th
// call of `syscall`; true when the kill came before the run ended.
bool saveKilledAt(Session& s, const std::string& syscall, int n)
{
    SessionOptions options;
    options.program = "/usr/bin/strace";
    options.args = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall,
                    "-e", "inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(n), TARVO_BINARY};
    if (!s.start(options)) return false;
    const std::pair<const char*, std::string> steps[] = {
        {"Press any key to continue", "x"},
        {"or press any key to continue.", "x"},
        {"Enter your call sign:", "N0CALL\r7\rmsgs.txt\rN\rANYTOWN OH\r"},
        {"Enter selection:", "1\r"},
        {"To element:", "MARY SAMPLE\r12 ELM STREET\rCENTERVILLE\rOH\r45000\r5135550100\rR\r\rBOB\r\r\r\r\r\r"},
        {"Enter selection:", "2\r"},
        {"CTRL/Q - quit (menu)", "HAPPY BIRTHDAY X LOVE" + std::string(keys::ctrl('q'))},
        {"Enter selection:", "3\r"},
        {"(S)ave to disk file", "S"},
        {"Enter selection:", "4\r"},
        {"otherwise just press the RETURN.", "\r"},
    };
    for (const auto& [awaited, typed] : steps) {
        if (!s.waitForText(awaited)) break;
        s.type(typed);
    }
    const ExitStatus status = s.waitForExit();
    return status == killedBy(SIGKILL) || status == exitedWith(128 + SIGKILL);
}

// Killed at each write and each sync of a run that saves a message, then
// the file checked (which adds the lines a cut-off run left out): the
// message is in the file exactly when the log has its line, once.
TEST(TrafficLogE2eTest, ASaveKilledAtEachStepLeavesNoMessageWithoutItsLineAndNoLineWithoutItsMessage)
{
    int kills = 0;
    for (const std::string syscall : {"pwrite64", "fsync"}) {
        for (int n = 1; n < 20; ++n) {
            Session s;
            writeSettings(s, "call = N0CALL\n");
            if (!saveKilledAt(s, syscall, n)) break;
            ++kills;
            Session check;
            SessionOptions checkCommand = sharingHomeOf(s);
            checkCommand.args = {"check", s.directory() + "/msgs.txt"};
            ASSERT_TRUE(check.start(checkCommand));
            EXPECT_EQ(check.waitForExit(), exitedWith(0)) << check.screenDump();

            const std::string file = s.fileBytes("msgs.txt").value_or("");
            std::size_t saved = 0;
            for (std::size_t at = file.find("/EX\r\n"); at != std::string::npos; at = file.find("/EX\r\n", at + 1)) ++saved;
            std::size_t lines = 0;
            for (const traffic::Entry& entry : stationLog(s)) lines += entry.kind == "originated" ? 1 : 0;
            EXPECT_LE(saved, 1u) << syscall << " " << n;
            EXPECT_EQ(lines, saved) << syscall << " " << n << "\n" << stationLogText(s);
        }
    }
    EXPECT_GT(kills, 3);
}

}  // namespace
