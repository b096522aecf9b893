// The files around a send or a pickup that are not what they seem: links
// another user planted, an archive or a log named as the file to send,
// another user's files in a shared folder, a home that may not be read.
// Each is refused before anything is sent, or left alone.
#include <sys/stat.h>

#include "send_fixture.h"
#include "send_records.h"

namespace {

using namespace sendtest;

const std::string first = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
constexpr uid_t otherUser = 4321;
constexpr const char* nobody = "65534";

// Runs the built program as the user `uid` (root when empty), else as runTarvo does.
RunResult runAs(const TempDir& dir, const char* uid, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<std::string> argv;
    if (uid != nullptr)
        argv = {"/usr/bin/setpriv", std::string("--reuid=") + uid, std::string("--regid=") + uid, "--clear-groups"};
    argv.push_back(TARVO_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = spawnProgram(argv, dir.file("run.out"), dir.file("run.err"), runEnvironment(dir, env), dir.path.c_str());
    RunResult result;
    if (pid < 0) return result;
    result.status = waitStatusWithin(pid, patience);
    result.out = readFile(dir.file("run.out"));
    result.err = readFile(dir.file("run.err"));
    return result;
}

TEST(OtherFilesTest, RefusedOrLeftAlone)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> setUp;
        std::vector<std::string> args;  // after the command; BOARD is the scripted board's address
        int status;
        const char* says;  // on standard error
        std::function<void(const TempDir&)> expect;
        const char* user = nullptr;  // run as this user rather than root
        std::vector<std::string> env = {};
    };
    const auto plantLink = [](const std::string& name) {
        return [name](const TempDir& d) {
            std::filesystem::create_directory(d.file("other"));
            ASSERT_EQ(symlink("other/theirs", d.file(name).c_str()), 0);
        };
    };
    const auto nothingFollowed = [](const TempDir& d) { EXPECT_FALSE(exists(d.file("other/theirs"))); };
    const std::vector<std::string> pickup{"pickup", "INBOX", "--zip", "45000", "--bbs", "BOARD", "--call", "N0CALL"};
    const Case cases[] = {
        {"an inbox that is a link", plantLink("INBOX"), pickup, 1, "INBOX: it is a symbolic link", nothingFollowed},
        {"an inbox log that is a link", plantLink("INBOX.log"), pickup, 1, "INBOX.log: it is a symbolic link",
         [&nothingFollowed](const TempDir& d) {
             nothingFollowed(d);
             EXPECT_FALSE(exists(d.file("INBOX")));
         }},
        {"the archive named to send", [](const TempDir& d) { writeFile(d.file("MSGS.TXT.sent"), first); },
         {"send", "MSGS.TXT.sent", "--bbs", "BOARD", "--call", "N0CALL"}, 2, "send MSGS.TXT instead",
         [](const TempDir& d) {
             EXPECT_EQ(readFile(d.file("MSGS.TXT.sent")), first);
             EXPECT_FALSE(exists(d.file("MSGS.TXT.sent.sent")));
         }},
        {"an inbox log named to send",
         [](const TempDir& d) {
             writeFile(d.file("INBOX.log"), "2026-12-25T09:07:41Z\t127.0.0.1:6300\t101\t101_N0BBS\tW1AAA\t45000\tNTSOH\t25-Dec-26 09:07\t56\n");
         },
         {"send", "INBOX.log", "--bbs", "BOARD", "--call", "N0CALL"}, 2, "send INBOX instead", [](const TempDir&) {}},
        {"another user's temporary file beside the file",
         [](const TempDir& d) {
             writeFile(d.file("MSGS.TXT.tmpAb12Cd"), first);  // what a rewrite of theirs holds, all in FILE
             ASSERT_EQ(chown(d.file("MSGS.TXT.tmpAb12Cd").c_str(), otherUser, otherUser), 0);
         },
         {"send", "MSGS.TXT", "--bbs", "BOARD", "--call", "N0CALL"}, 0, "",
         [](const TempDir& d) { EXPECT_EQ(readFile(d.file("MSGS.TXT.tmpAb12Cd")), first); }},
        {"another user's inbox",
         [](const TempDir& d) {
             chmod(d.path.c_str(), 0755);
             writeFile(d.file("INBOX"), "");
         },
         pickup, 1, "cannot open INBOX: Permission denied", [](const TempDir&) {}, nobody},
        {"a home that may not be read, with no settings file",
         [](const TempDir& d) { std::filesystem::create_directory(d.file("home")); },
         // Past the settings: the scripted board knows no listing.
         {"pickup", "INBOX", "--zip", "45000", "--bbs", "BOARD", "--call", "N0CALL", "--dry-run"}, 1, "the board would not list",
         [](const TempDir&) {}, nobody, {"HOME=HOMEDIR", "XDG_CONFIG_HOME="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBoard board;
        TempDir dir;
        writeFile(dir.file("MSGS.TXT"), first);
        c.setUp(dir);
        board.serve();
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg == "BOARD") arg = "127.0.0.1:" + std::to_string(board.port);
        std::vector<std::string> env = c.env;
        for (std::string& e : env)
            if (e == "HOME=HOMEDIR") e = "HOME=" + dir.file("home");
        const RunResult run = runAs(dir, c.user, args, env);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        c.expect(dir);
    }
}

// A pickup that never reached the board leaves no inbox behind.
TEST(OtherFilesTest, NoInboxMadeWhenTheBoardIsDown)
{
    TempDir dir;
    const RunResult run = runAs(dir, nullptr,
                                {"pickup", "INBOX", "--zip", "45000", "--bbs", "127.0.0.1:" + std::to_string(freeLoopbackPort()),
                                 "--call", "N0CALL", "--timeout", "3"},
                                {});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot connect"), std::string::npos) << run.err;
    EXPECT_FALSE(exists(dir.file("INBOX")));
}

}  // namespace
