// `tarvo pickup` against a scripted board, for what the real one cannot
// be made to answer: a kill refused because another station took the
// message first, and a radio port's CR-only line ends; and the command
// lines and settings files it refuses.
#include "edges/session_lock.h"
#include "send_fixture.h"

namespace {

using namespace sendtest;

const std::vector<std::string> body{"7 R W1AAA 2 ANYTOWN OH 0905z/920314", "MARY SAMPLE  ", "", "CALL HOME", "BOB"};

std::string lines(const std::vector<std::string>& text, const std::string& end)
{
    std::string bytes;
    for (const std::string& line : text) bytes += line + end;
    return bytes;
}

// The real board's answers, with `end` as the line end.
struct ScriptedTraffic {
    std::string end = "\r\n";
    std::string killAnswer = "Message #101 has been killed.";
    std::vector<std::string> text = body;
    bool readTwice = false;  // the read's answer comes again

    std::string prompt() const { return "(1) N0FAKE BBS (H for help) >" + end; }

    std::optional<FakeReply> answer(const std::string& line) const
    {
        std::size_t size = 0;
        for (const std::string& l : text) size += l.size() + 1;
        if (line == "N0CALL") return FakeReply{"Hello" + end + prompt()};
        if (line == "L> 45000") {
            char listed[100];
            std::snprintf(listed, sizeof listed, "101    T$L %6zu 45000 @NTSOH  W1AAA  1225/0907 QTC1", size);
            return FakeReply{end + "Msg#   TSLD  Size To    @Route  From   Date/Time Subject  [LC-choice: *]" + end + listed +
                             end + prompt()};
        }
        if (line == "R 101") {
            const std::string read = lines({"From        : W1AAA", "To          : 45000@NTSOH   ", "Type/Status : T$",
                                    "Date/Time   : 25-Dec-26 09:07", "BID (MID)   : 101_N0FAKE", "Message #   : 101",
                                    "Subject     : QTC1", "", "(This message has been read 1   times so far in this BBS).", ""},
                                   end) +
                                     lines(text, end) + end + "         --- End of message#: 101 from W1AAA to 45000 ---" +
                                     end + end + prompt();
            return FakeReply{readTwice ? read + read : read};
        }
        if (line == "K 101") return FakeReply{killAnswer + end + end + prompt()};
        return std::nullopt;
    }
};

const std::string record = "ST 45000 @ NTSOH $101_N0FAKE\r\nQTC1\r\n" + lines(body, "\r\n") + "/EX\r\n";

RunResult pickupFrom(FakeBoard& board, const TempDir& work, const ScriptedTraffic& traffic)
{
    board.override = [traffic](const std::string& line) { return traffic.answer(line); };
    board.serve();
    return runTarvo(work, {"pickup", "INBOX", "--bbs", "127.0.0.1:" + std::to_string(board.port), "--call", "N0CALL", "--zip",
                           "45000", "--timeout", "30"});
}

TEST(PickupScriptedTest, KillRefusedAsTakenElsewhere)
{
    FakeBoard board;
    TempDir work;
    ScriptedTraffic traffic;
    traffic.killAnswer = "*** Error : You cannot kill message #101.";
    const RunResult run = pickupFrom(board, work, traffic);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("101     45000  W1AAA  stored, but taken elsewhere too: *** Error : You cannot kill message #101.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1 taken elsewhere too"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(work.file("INBOX")), record);
    EXPECT_EQ(board.received().back(), "B");
}

TEST(PickupScriptedTest, CrOnlyLineEndsOfARadioPort)
{
    FakeBoard board;
    board.greeting = "N0FAKE BBS\rCallsign : ";
    TempDir work;
    ScriptedTraffic traffic;
    traffic.end = "\r";
    const RunResult run = pickupFrom(board, work, traffic);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("taken, killed on the board"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(work.file("INBOX")), record);
    EXPECT_TRUE(board.sawLine("K 101"));
}

// What the board's words leave unsure is said so: a kill answered out of
// step (the kill of another message, a read answered twice before it) is
// not "not killed", and nothing more is asked; a Ctrl-Z in a text is the
// sender's end only at its very end.
TEST(PickupScriptedTest, AnswersThatLeaveTheOutcomeUnsure)
{
    struct Case {
        const char* what;
        void (*change)(ScriptedTraffic&);
        int status;
        const char* says;
        bool stored;
    };
    const Case cases[] = {
        {"the kill of another message", [](ScriptedTraffic& t) { t.killAnswer = "Message #102 has been killed."; }, 1,
         "stored, the kill not known: the board answered the kill with \"Message #102 has been killed.\"", true},
        {"the read answered twice", [](ScriptedTraffic& t) { t.readTwice = true; }, 1,
         "stored, the kill not known: the board answered the kill with \"From        : W1AAA\"", true},
        {"a Ctrl-Z that ends the text", [](ScriptedTraffic& t) { t.text.back() += "\x1A"; }, 0, "taken, killed on the board",
         true},
        {"a Ctrl-Z inside the text", [](ScriptedTraffic& t) { t.text[3] += "\x1A"; }, 1,
         "not taken: its text line 4 holds a Ctrl-Z, where a board would end the message", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBoard board;
        TempDir work;
        ScriptedTraffic traffic;
        c.change(traffic);
        const RunResult run = pickupFrom(board, work, traffic);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.out.find(std::string("101     45000  W1AAA  ") + c.says + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(readFile(work.file("INBOX")), c.stored ? record : "");
        if (c.status == 1 && c.stored) {
            EXPECT_NE(run.err.find("the pickup stopped there"), std::string::npos) << run.err;
        }
    }
}

TEST(PickupCommandTest, WrongCommandLinesAndSettingsFiles)
{
    TempDir work;
    struct Case {
        std::vector<std::string> args;
        const char* settings;  // the settings file's text, or none
        const char* says;
    };
    const std::vector<std::string> board{"--bbs", "localhost", "--call", "N0CALL"};
    const auto with = [&board](std::vector<std::string> args) {
        args.insert(args.end(), board.begin(), board.end());
        return args;
    };
    const Case cases[] = {
        {with({"pickup", "--zip", "45000"}), nullptr, "no inbox given"},
        {with({"pickup", "INBOX"}), nullptr, "give the zips to pick up with --zip LIST"},
        {with({"pickup", "INBOX", "--zip", "*"}), nullptr, "--zip takes zips of 5 figures"},
        {with({"pickup", "INBOX", "--zip", "45*"}), nullptr, "not '45*'"},
        {with({"pickup", "INBOX", "--zip=45000,K 101"}), nullptr, "not 'K 101'"},
        {{"pickup", "INBOX", "--zip", "45000", "--call", "N0CALL", "--dry-run"}, nullptr, "give the board with --bbs"},
        {with({"pickup", "INBOX", "--zip", "45000", "--password", "hunter2"}), nullptr, "a password on the command line is refused"},
        {with({"pickup", "INBOX", "OTHER", "--zip", "45000"}), nullptr, "only one inbox"},
        {{"pickup", "INBOX"}, "bbs = localhost\ncall = N0CALL\nzip = 45\n", "tarvo.conf:3: zip takes zips"},
        {{"pickup", "INBOX"}, "bbs = localhost\ncall N0CALL\n", "tarvo.conf:2: not a 'key = value' line"},
        {{"pickup", "INBOX"}, "password = hunter2\n", "tarvo.conf:1: unknown setting 'password'"},
        {{"send", "MSGS.TXT"}, "bbs = localhost:0\n", "tarvo.conf:1: bbs takes HOST"},
        {with({"pickup", ".", "--zip", "45000"}), nullptr, "cannot open .: Is a directory"},
    };
    std::filesystem::create_directories(work.file("config/tarvo"));
    const std::string settings = work.file("config/tarvo/tarvo.conf");
    for (const Case& c : cases) {
        std::filesystem::remove(settings);
        if (c.settings) writeFile(settings, c.settings);
        const RunResult run = runTarvo(work, c.args);
        EXPECT_EQ(run.status, 2) << c.says << "\n" << run.out;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << run.err;
        EXPECT_FALSE(exists(work.file("INBOX")));
    }

    // A file others may write is refused, for send as for pickup.
    writeFile(settings, "via = sh -c 'touch OWNED'\ncall = N0CALL\nzip = 45000\n");
    chmod(settings.c_str(), 0666);
    for (const char* command : {"pickup", "send"}) {
        const RunResult run = runTarvo(work, {command, command == std::string("send") ? "MSGS.TXT" : "INBOX"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("others than its owner may write it"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(exists(work.file("OWNED")));
}

TEST(PickupCommandTest, SecondSessionOnTheInboxRefusedAtOnce)
{
    TempDir work;
    writeFile(work.file("INBOX"), "");
    SessionLock running;  // as a pickup or send on the inbox holds it
    ASSERT_TRUE(takeSessionLock(running, systemFiles(), work.file("INBOX")).ok());
    const int port = freeLoopbackPort();  // never reached
    const RunResult run = runTarvo(work, {"pickup", "INBOX", "--bbs", "127.0.0.1:" + std::to_string(port), "--call", "N0CALL",
                                          "--zip", "45000"});
    releaseSessionLock(running);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tarvo pickup: INBOX is in use by another send or pickup; nothing was done"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("cannot connect"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(work.file("INBOX")), "");
}

TEST(PickupCommandTest, HelpNamesTheOptions)
{
    TempDir work;
    const RunResult help = runTarvo(work, {"pickup", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tarvo pickup INBOX"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--keep"), std::string::npos) << help.out;
    EXPECT_NE(runTarvo(work, {"--help"}).out.find("pickup INBOX"), std::string::npos);
}

TEST(PickupCommandTest, SendTakesItsBoardFromTheSettingsFile)
{
    TempDir work;
    std::filesystem::create_directories(work.file("config/tarvo"));
    writeFile(work.file("config/tarvo/tarvo.conf"), "bbs = bbs.example.net:6300\ncall = N0CALL\n");
    writeFile(work.file("MSGS.TXT"), "");
    const RunResult run = runTarvo(work, {"send", "MSGS.TXT", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Would connect to bbs.example.net:6300 as N0CALL"), std::string::npos) << run.out;
    const RunResult via = runTarvo(work, {"send", "MSGS.TXT", "--dry-run", "--via", "axcall radio0 N0BBS"});
    EXPECT_NE(via.out.find("Would connect to the command \"axcall radio0 N0BBS\" as N0CALL"), std::string::npos) << via.out;
}

}  // namespace
