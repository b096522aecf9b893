// `tarvo send` against a scripted board, for what the real one cannot be
// made to do: refuse a send line the check accepts, drop the link in the
// middle of a record, stay silent, ask for a password; and an editor
// saving into the message file while a send runs.
#include <algorithm>
#include <condition_variable>

#include <sys/stat.h>

#include "edges/message_store.h"
#include "edges/session_lock.h"
#include "radiogram/message_format.h"
#include "send_fixture.h"
#include "send_records.h"

namespace {

// The name a rewrite's temporary file beside MSGS.TXT has, with its six
// characters `unique`.
std::string leftTemporary(const std::string& unique) { return sideFileOf("MSGS.TXT", temporarySuffix) + unique; }

using namespace sendtest;

// The command line of a send to the scripted board on `port`.
std::vector<std::string> sendArgs(int port, const char* timeout = "30")
{
    return {"send", "MSGS.TXT", "--bbs", "127.0.0.1:" + std::to_string(port), "--call", "N0CALL", "--timeout", timeout};
}

// The same, run by the built program as a process of its own.
std::vector<std::string> sendArgv(int port, const char* timeout = "30")
{
    std::vector<std::string> argv = sendArgs(port, timeout);
    argv.insert(argv.begin(), TARVO_BINARY);
    return argv;
}

class ScriptedBoardTest : public ::testing::Test {
protected:
    FakeBoard board;
    TempDir work;
    std::string file = work.file("MSGS.TXT");

    RunResult send(const std::vector<std::string>& extra = {}, const std::vector<std::string>& env = {})
    {
        board.serve();
        std::vector<std::string> args = sendArgs(board.port);
        args.insert(args.end(), extra.begin(), extra.end());
        return runTarvo(work, args, env);
    }
};

const std::string first = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
const std::string second = radiogram(8, "45202", "OH", "K 101");
const std::string third = radiogram(9, "45440", "OH", "ARRIVED SAFELY");

TEST_F(ScriptedBoardTest, RefusedSendLineStopsThatRecordOnly)
{
    writeFile(file, first + second + third + "B\r\n");
    board.override = [](const std::string& line) -> std::optional<FakeReply> {
        if (line.rfind("ST 45202", 0) == 0) return FakeReply{"*** Error : The field 45202 is not routable.\r\n" + FakeBoard::prompt()};
        return std::nullopt;
    };
    const RunResult run = send();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("8     45202  OH  refused: *** Error : The field 45202 is not routable."), std::string::npos) << run.out;
    // After the refused send line the board gets the next record's.
    const std::vector<std::string> lines = board.received();
    const auto refused = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("ST 45202"); });
    ASSERT_NE(refused, lines.end());
    ASSERT_NE(refused + 1, lines.end());
    EXPECT_TRUE(refused[1].starts_with("ST 45440 @ NTSOH $")) << refused[1];
    EXPECT_FALSE(board.sawLine("K 101 "));
    EXPECT_TRUE(board.sawLine("ARRIVED SAFELY "));
    EXPECT_EQ(board.received().back(), "B");
    EXPECT_EQ(readFile(file), second + "B\r\n");
    EXPECT_EQ(readFile(file + ".sent"), first + third);
}

// The line of a delivered message holds the board's number and the id, in
// words of the program's own; the board's confirmation only under --verbose.
TEST_F(ScriptedBoardTest, DeliveredInCleanWords)
{
    for (const bool verbose : {false, true}) {
        FakeBoard fresh;
        fresh.serve();
        writeFile(file, first);
        std::filesystem::remove(file + ".sent");
        std::vector<std::string> args = sendArgs(fresh.port);
        if (verbose) args.push_back("--verbose");
        const RunResult run = runTarvo(work, args);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const std::vector<std::string> lines = fresh.received();
        const auto sendLine = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("ST "); });
        ASSERT_NE(sendLine, lines.end());
        const std::string bid = sendLine->substr(sendLine->find('$') + 1);
        const std::string clean = "7     45000  OH  delivered as #101, bid " + bid;
        const std::string said = "; the board: Message # 101 is sent @ N0HUB    Bid: " + bid + "  Size: 10 bytes";
        EXPECT_NE(run.out.find(clean + (verbose ? said : "") + "\n"), std::string::npos) << run.out;
    }
}

TEST_F(ScriptedBoardTest, UnexpectedAnswersStopTheRecord)
{
    struct Case {
        const char* what;
        const char* answerToSubject;
    };
    const Case cases[] = {
        {"a cancel", "Message for 45202 has been cancelled (message has no title).\r\n"},
        {"the prompt", "(1) N0FAKE BBS (H for help) >\r\n"},
        {"words it does not know", "Please wait, the disk is being checked.\r\n"},
    };
    for (const Case& c : cases) {
        FakeBoard fake;
        TempDir dir;
        writeFile(dir.file("MSGS.TXT"), second);
        const std::string answer = c.answerToSubject;
        fake.override = [answer](const std::string& line) -> std::optional<FakeReply> {
            if (line == "NTS TRAFFIC TO 45202 ") return FakeReply{answer + FakeBoard::prompt()};
            return std::nullopt;
        };
        fake.serve();
        const RunResult run = runTarvo(dir, sendArgs(fake.port));
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.out.find("refused"), std::string::npos) << c.what << run.out;
        EXPECT_FALSE(fake.sawLine("K 101 ")) << c.what;
        EXPECT_EQ(readFile(dir.file("MSGS.TXT")), second) << c.what;
    }
}

// A record the check holds back: a wrong check in its preamble.
std::string faultyRecord()
{
    std::string faulty = radiogram(6, "45000", "OH", "K 101");
    return faulty.replace(faulty.find(" 2 ANYTOWN"), 2, " 9");
}

// True when the parts stand in `text` in this order.
bool inOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

TEST_F(ScriptedBoardTest, LinkCutInTheMiddleOfARecord)
{
    writeFile(file, faultyRecord() + first + second + third);
    int elmStreets = 0;
    board.override = [&elmStreets](const std::string& line) -> std::optional<FakeReply> {
        if (line == "12 ELM STREET " && ++elmStreets == 2) return FakeReply{"", true};  // in the second record
        return std::nullopt;
    };
    const RunResult run = send();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tarvo: the link to 127.0.0.1:" + std::to_string(board.port) + " was lost"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("7     45000  OH  delivered as #101, bid "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("8     45202  OH  not confirmed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 delivered, 0 already on the board, 0 refused, 1 not confirmed, 1 not sent"), std::string::npos)
        << run.out;
    // One line for each message, in file order, each with its reason.
    EXPECT_TRUE(inOrder(run.out, {"6     45000  OH  held back, line 3: check 9", "7     45000  OH  delivered",
                                  "8     45202  OH  not confirmed: link lost", "9     45440  OH  not sent: link lost"}))
        << run.out;
    EXPECT_EQ(readFile(file), faultyRecord() + second + third);
    EXPECT_EQ(readFile(file + ".sent"), first);
}

TEST_F(ScriptedBoardTest, SilentBoardTimesOut)
{
    writeFile(file, first);
    board.override = [](const std::string& line) -> std::optional<FakeReply> {
        if (line.rfind("ST ", 0) == 0) return FakeReply{};  // never asks for the title
        return std::nullopt;
    };
    board.serve();
    const RunResult run = runTarvo(work, sendArgs(board.port, "1"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tarvo: timed out: the board did not answer for 1 seconds"), std::string::npos) << run.err;
    EXPECT_FALSE(board.sawLine("NTS TRAFFIC TO 45000 "));
    EXPECT_EQ(readFile(file), first);
    EXPECT_FALSE(exists(file + ".sent"));
}

TEST_F(ScriptedBoardTest, PasswordIsSentButNeverShown)
{
    writeFile(file, first);
    bool asked = false;
    board.override = [&asked](const std::string& line) -> std::optional<FakeReply> {
        if (line == "N0CALL" && !asked) {
            asked = true;
            return FakeReply{"Password : "};  // no line end, as some boards ask
        }
        if (line == "s3cr3t pass") return FakeReply{"Echo: s3cr3t pass\r\n" + FakeBoard::prompt()};
        return std::nullopt;
    };
    const RunResult run = send({"--verbose"}, {"TARVO_BBS_PASSWORD=s3cr3t pass"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(board.sawLine("s3cr3t pass"));
    EXPECT_NE(run.out.find("> ********\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("> ********\n< ********\n"), std::string::npos) << run.out;  // the line after it, whole
    EXPECT_EQ((run.out + run.err).find("s3cr3t"), std::string::npos);
}

TEST_F(ScriptedBoardTest, PasswordFromAFileAndNoPassword)
{
    writeFile(file, first);
    writeFile(work.file("pw"), "from-file\n");
    board.override = [](const std::string& line) -> std::optional<FakeReply> {
        if (line == "N0CALL") return FakeReply{"Password : \r\n"};
        if (line == "from-file") return FakeReply{FakeBoard::prompt()};
        return std::nullopt;
    };
    const RunResult withFile = send({"--password-file", "pw"}, {"TARVO_BBS_PASSWORD=not-this-one"});
    EXPECT_EQ(withFile.status, 0) << withFile.err;
    EXPECT_TRUE(board.sawLine("from-file"));

    FakeBoard again;
    again.override = board.override;
    again.serve();
    writeFile(file, first);
    const RunResult without = runTarvo(work, sendArgs(again.port), {"TARVO_BBS_PASSWORD="});
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.err.find("the board asks for a password"), std::string::npos) << without.err;
    EXPECT_EQ(readFile(file), first);
}

TEST_F(ScriptedBoardTest, LoginRefused)
{
    struct Case {
        const char* what;
        FakeReply answer;
        const char* says;
    };
    const Case cases[] = {
        {"in words", {"Invalid callsign\r\n", false}, "login refused by 127.0.0.1:"},
        {"by hanging up", {"", true}, "the board closed the link"},
        {"by asking again", {"Callsign : \r\n", false}, "login refused"},
    };
    for (const Case& c : cases) {
        FakeBoard fake;
        TempDir dir;
        writeFile(dir.file("MSGS.TXT"), first);
        const FakeReply answer = c.answer;
        fake.override = [answer](const std::string& line) -> std::optional<FakeReply> {
            if (line == "N0CALL") return answer;
            return std::nullopt;
        };
        fake.serve();
        const RunResult run = runTarvo(dir, sendArgs(fake.port));
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(fake.received().size(), 1u) << c.what;
        EXPECT_EQ(readFile(dir.file("MSGS.TXT")), first) << c.what;
        EXPECT_FALSE(exists(dir.file("MSGS.TXT.sent"))) << c.what;
    }
}

// The board took the messages but the archive cannot be written (it
// became a directory during the send): they stay in FILE (their ids keep
// the next send from doubling them).
TEST_F(ScriptedBoardTest, ArchiveThatCannotBeWritten)
{
    writeFile(file, first + second);
    const std::string archive = file + ".sent";
    board.override = [archive](const std::string& line) -> std::optional<FakeReply> {
        if (line == "B") std::filesystem::create_directory(archive);
        return std::nullopt;
    };
    const RunResult run = send();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("2 delivered"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("the board took 2 message(s), but the archive could not be updated: Is a directory"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readFile(file), first + second);
}

TEST_F(ScriptedBoardTest, RadioPathThroughACommand)
{
    writeFile(file, first + second);
    // The command connects to the board; the dialogue is the same.
    const std::string relay = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(board.port) + "\ncat <&0 >&3 &\ncat <&3\nkill $!";
    writeFile(work.file("relay.sh"), "echo \"password: ${TARVO_BBS_PASSWORD:-none}\" >&2\n" + relay + "\n");
    board.serve();
    const RunResult run = runTarvo(work, {"send", "MSGS.TXT", "--via", "exec bash relay.sh", "--call", "N0CALL", "--timeout", "30"},
                                   {"TARVO_BBS_PASSWORD=s3cr3t"});
    EXPECT_NE(run.err.find("password: none"), std::string::npos) << run.err;  // not passed on to the command
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("2 delivered"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(readFile(file + ".sent"), first + second);
}

// A board on a command link that takes the message, then does not let go
// after the log-off: the goodbye is waited for only a short while in all,
// a command that ignores SIGTERM is killed, and the message counts as
// delivered.
TEST_F(ScriptedBoardTest, BoardThatDoesNotLetGoAfterTheLogOff)
{
    struct Case {
        const char* what;
        const char* afterLogOff;
    };
    const Case cases[] = {
        {"talks on", "while :; do say 'still here'; sleep 0.2; done"},
        {"ignores the end of its link", "trap '' TERM HUP PIPE; while :; do sleep 0.2; done"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("MSGS.TXT"), first);
        writeFile(dir.file("board.sh"),
                  std::string("say() { printf '%s\\r\\n' \"$1\"; }\n"
                              "next() { IFS= read -r -d $'\\r' line; }\n"
                              "say 'Callsign : '; next\n"
                              "say 'N0SH>'; next\n"
                              "say 'Enter the title for this message to 45000 : '; next\n"
                              "say 'Enter the text for this message, end with /EX : '\n"
                              "while next; do case \"$line\" in /EX*) break;; esac; done\n"
                              "say 'Message # 101 is sent @ N0HUB'; say 'N0SH>'; next\n") +
                      c.afterLogOff + "\n");
        const std::vector<std::string> argv{TARVO_BINARY, "send",     "MSGS.TXT", "--via", "exec bash board.sh",
                                            "--call",     "N0CALL",   "--timeout", "1"};
        const pid_t sender = spawnProgram(argv, dir.file("run.out"), dir.file("run.err"), runEnvironment(dir, {}), dir.path.c_str());
        ASSERT_GT(sender, 0);
        EXPECT_EQ(waitStatusWithin(sender, patience), 0) << c.what << ": " << readFile(dir.file("run.err"));
        EXPECT_NE(readFile(dir.file("run.out")).find("1 delivered"), std::string::npos) << c.what;
        EXPECT_EQ(readFile(dir.file("MSGS.TXT")), "") << c.what;
        EXPECT_EQ(readFile(dir.file("MSGS.TXT.sent")), first) << c.what;
    }
}

TEST_F(ScriptedBoardTest, BoardThatEchoesEveryLine)
{
    writeFile(file, first + second);
    board.echo = true;
    const RunResult run = send();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("2 delivered"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(file), "");
}

TEST_F(ScriptedBoardTest, TelnetOptionsAnsweredAndBoardBytesShownSafely)
{
    writeFile(file, first);
    // DO TTYPE, WILL ECHO, then a doubled 0xFF (one data byte) and an escape sequence.
    board.greeting = "\xff\xfd\x18\xff\xfb\x01N0FAKE \xff\xff\x1b[2J BBS\r\nCallsign : ";
    const RunResult run = send({"--verbose"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = board.received();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("\xff\xfc\x18"), std::string::npos);  // WONT TTYPE
    EXPECT_NE(lines[0].find("\xff\xfd\x01"), std::string::npos);  // DO ECHO
    EXPECT_TRUE(lines[0].ends_with("N0CALL"));
    EXPECT_NE(run.out.find("< N0FAKE \\xFF\\x1B[2J BBS\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

// A signal in the middle of a record ends the send; what the board took
// before is still moved, the record under way stays.
TEST_F(ScriptedBoardTest, TerminatedInTheMiddleOfARecord)
{
    writeFile(file, first + second);
    std::mutex mutex;
    std::condition_variable asked;
    bool waiting = false;
    board.override = [&](const std::string& line) -> std::optional<FakeReply> {
        if (line != "NTS TRAFFIC TO 45202 ") return std::nullopt;
        {
            std::lock_guard lock(mutex);
            waiting = true;
        }
        asked.notify_all();
        return FakeReply{};  // and never asks for the text
    };
    board.serve();
    const std::vector<std::string> argv = sendArgv(board.port, "60");
    const pid_t sender = spawnProgram(argv, work.file("run.out"), work.file("run.err"), runEnvironment(work, {}), work.path.c_str());
    ASSERT_GT(sender, 0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(asked.wait_for(lock, patience, [&] { return waiting; }));
    }
    kill(sender, SIGTERM);
    EXPECT_EQ(waitStatus(sender), 1);
    EXPECT_NE(readFile(work.file("run.err")).find("tarvo: interrupted"), std::string::npos) << readFile(work.file("run.err"));
    EXPECT_NE(readFile(work.file("run.out")).find("8     45202  OH  not sent: interrupted"), std::string::npos)
        << readFile(work.file("run.out"));
    EXPECT_EQ(readFile(file), second);
    EXPECT_EQ(readFile(file + ".sent"), first);
}

// The record an editor saves while the send runs lands in the new FILE.
TEST_F(ScriptedBoardTest, EditorSavesWhileASendRuns)
{
    writeFile(file, first + second);
    // An editor that opened the file before the send, and saves during it.
    MessageStore editor;
    ASSERT_TRUE(openMessageStore(editor, systemFiles(), file).ok());
    const std::string duringSend = radiogram(10, "45000", "OH", "SAVED DURING THE SEND");
    board.override = [&](const std::string& line) -> std::optional<FakeReply> {
        if (line.rfind("ST 45202", 0) == 0) {
            EXPECT_TRUE(appendRecord(editor, duringSend).ok());
        }
        return std::nullopt;
    };
    const RunResult run = send();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(file), duringSend);
    EXPECT_EQ(readFile(file + ".sent"), first + second);

    // Its next save follows the name to the rewritten file.
    const std::string afterSend = radiogram(11, "45000", "OH", "SAVED AFTER THE SEND");
    EXPECT_TRUE(appendRecord(editor, afterSend).ok());
    EXPECT_EQ(readFile(file), duringSend + afterSend);
    (void)closeMessageStore(editor);
}

// Whether some process waits for the lock on the file with `inode`.
bool lockWaiterOn(ino_t inode)
{
    const std::string locks = readFile("/proc/locks");
    const std::string suffix = ":" + std::to_string(inode) + " ";
    for (std::size_t at = 0, end; (end = locks.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = locks.substr(at, end - at);
        if (line.find("-> FLOCK") != std::string::npos && line.find(suffix) != std::string::npos) return true;
    }
    return false;
}

// An editor holding the lock when the send moves its records: the send
// waits for it, and keeps what the editor saved.
TEST_F(ScriptedBoardTest, SendWaitsForASaveInProgress)
{
    writeFile(file, first);
    MessageStore editor;
    ASSERT_TRUE(openMessageStore(editor, systemFiles(), file).ok());
    std::mutex mutex;
    std::condition_variable loggedOff;
    bool gone = false;
    board.override = [&](const std::string& line) -> std::optional<FakeReply> {
        if (line != "B") return std::nullopt;
        EXPECT_TRUE(lockMessageStore(editor).ok());  // the editor starts a save
        {
            std::lock_guard lock(mutex);
            gone = true;
        }
        loggedOff.notify_all();
        return FakeReply{"Bye\r\n", true};
    };
    board.serve();
    const std::vector<std::string> argv = sendArgv(board.port);
    const pid_t sender = spawnProgram(argv, work.file("run.out"), work.file("run.err"), runEnvironment(work, {}), work.path.c_str());
    ASSERT_GT(sender, 0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(loggedOff.wait_for(lock, patience, [&] { return gone; }));
    }
    const Clock::time_point deadline = Clock::now() + patience;
    while (!lockWaiterOn(editor.inode) && Clock::now() < deadline) poll(nullptr, 0, 20);
    EXPECT_TRUE(lockWaiterOn(editor.inode)) << "the send did not wait for the lock";
    const std::string saved = radiogram(10, "45000", "OH", "SAVED WHILE THE SEND WAITED");
    EXPECT_TRUE(appendRecord(editor, saved).ok());
    unlockMessageStore(editor);
    EXPECT_EQ(waitStatus(sender), 0) << readFile(work.file("run.err"));
    EXPECT_EQ(readFile(file), saved);
    EXPECT_EQ(readFile(file + ".sent"), first);
    (void)closeMessageStore(editor);
}

// What the board answers to a send line: only its own words for an id it
// holds, as the direct answer, mean "already on the board"; any other
// refusal keeps the record, and the board is brought back to its prompt
// the way its words say, so that the next record still goes.
TEST_F(ScriptedBoardTest, AnswersToASendLine)
{
    struct Case {
        const char* what;
        std::string answer;          // to the send line of the second record
        std::string answerToEmpty;   // to an empty line, when the board asks for one
        const char* says;
        bool kept;
    };
    const Case cases[] = {
        {"a cancel for another reason", "Your message was cancelled: N0CALL may not send traffic here.\r\n" + FakeBoard::prompt(),
         "", "8     45202  OH  refused: Your message was cancelled", true},
        {"the board's words for an id it holds", "Message for 45202 has been cancelled (message has no title).\r\n" +
             FakeBoard::prompt(), "", "8     45202  OH  already on the board", false},
        {"no routing, abort on an empty line",
         "WP has no routing to 45202. Press ENTER to abort and re-address.\r\nEnter the title for this message to 45202 : \r\n",
         "Message for 45202 has been cancelled (message has no title).\r\n" + FakeBoard::prompt(),
         "8     45202  OH  refused: WP has no routing to 45202", true},
    };
    for (const Case& c : cases) {
        FakeBoard fake;
        TempDir dir;
        writeFile(dir.file("MSGS.TXT"), first + second + third);
        fake.override = [&c](const std::string& line) -> std::optional<FakeReply> {
            if (line.rfind("ST 45202", 0) == 0) return FakeReply{c.answer};
            if (line.empty() && !c.answerToEmpty.empty()) return FakeReply{c.answerToEmpty};
            return std::nullopt;
        };
        fake.serve();
        const RunResult run = runTarvo(dir, sendArgs(fake.port, "5"));
        EXPECT_EQ(run.status, c.kept ? 1 : 0) << c.what << run.out << run.err;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.what << run.out;
        EXPECT_NE(run.out.find("9     45440  OH  delivered"), std::string::npos) << c.what << run.out;
        EXPECT_FALSE(fake.sawLine("NTS TRAFFIC TO 45202 ")) << c.what;
        EXPECT_EQ(readFile(dir.file("MSGS.TXT")), c.kept ? second : "") << c.what;
        EXPECT_EQ(readFile(dir.file("MSGS.TXT.sent")), c.kept ? first + third : first + second + third) << c.what;
    }
}

// A confirmation counts only for the record it names, and one that comes
// again puts the sender out of step: that record stays, nothing more is
// sent (the next send line would become its title).
TEST_F(ScriptedBoardTest, RepeatedOrForeignConfirmation)
{
    struct Case {
        const char* what;
        bool repeat;   // else the confirmation names another message
        std::vector<std::string> says;
        std::string kept;
        std::string archived;
    };
    const Case cases[] = {
        {"repeated", true,
         {"7     45000  OH  delivered", "8     45202  OH  refused, out of step with the board: Message # 101",
          "9     45440  OH  not sent: the board is out of step"},
         second + third, first},
        {"of another message", false,
         {"7     45000  OH  not confirmed, out of step with the board: Message # 77",
          "8     45202  OH  not sent: the board is out of step"},
         first + second + third, ""},
    };
    for (const Case& c : cases) {
        FakeBoard fake;
        TempDir dir;
        writeFile(dir.file("MSGS.TXT"), first + second + third);
        std::string bid;
        bool confirmed = false;
        fake.override = [&](const std::string& line) -> std::optional<FakeReply> {
            if (line.rfind("ST 45000", 0) == 0) bid = line.substr(line.find('$') + 1);
            if (line != "/EX" || confirmed) return std::nullopt;
            confirmed = true;
            const std::string confirmation = "Message # " + std::string(c.repeat ? "101" : "77") + " is sent @ N0HUB    Bid: " +
                                             (c.repeat ? bid : "SOMEONEELSE1") + "  Size: 10 bytes\r\n" + FakeBoard::prompt();
            return FakeReply{c.repeat ? confirmation + confirmation : confirmation};
        };
        fake.serve();
        const RunResult run = runTarvo(dir, sendArgs(fake.port));
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(inOrder(run.out, c.says)) << c.what << ": " << run.out;
        EXPECT_NE(run.err.find("the board answered a question that was not asked"), std::string::npos) << run.err;
        EXPECT_FALSE(fake.sawLine("NTS TRAFFIC TO 45202 ")) << c.what;
        EXPECT_FALSE(fake.sawLine("B")) << c.what;
        EXPECT_EQ(readFile(dir.file("MSGS.TXT")), c.kept) << c.what;
        EXPECT_EQ(readFile(dir.file("MSGS.TXT.sent")), c.archived) << c.what;
    }
}

// A board that talks without end: the wait ends after a bound of bytes,
// not only when the board falls silent.
TEST_F(ScriptedBoardTest, FloodingBoardEndsTheWait)
{
    writeFile(file, first);
    std::string flood;
    while (flood.size() < 3 * 1024 * 1024) flood += "Please wait, the disk is being checked.\r\n";
    board.override = [&flood](const std::string& line) -> std::optional<FakeReply> {
        if (line.rfind("ST ", 0) == 0) return FakeReply{flood};
        return std::nullopt;
    };
    board.serve();
    const RunResult run = runTarvo(work, sendArgs(board.port, "3"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the board sent more than 1 MiB without the answer awaited"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("7     45000  OH  refused: Please wait"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(file), first);
}

// The link command's own children end with the send.
TEST_F(ScriptedBoardTest, ChildrenOfTheLinkCommandEndWithIt)
{
    writeFile(file, first);
    writeFile(work.file("relay.sh"), "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(board.port) +
                                         "\ncat <&0 >&3 &\ncat <&3\nkill $!\n");
    board.serve();
    const RunResult run = runTarvo(work, {"send", "MSGS.TXT", "--via", "sleep 77 & echo $! > sleeper; exec bash relay.sh",
                                          "--call", "N0CALL", "--timeout", "30"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string sleeper = readFile(work.file("sleeper"));
    ASSERT_FALSE(sleeper.empty());
    const pid_t pid = std::stoi(sleeper);
    // Gone, or a zombie its new parent has not reaped yet.
    auto running = [pid] {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
    };
    const Clock::time_point deadline = Clock::now() + patience;
    while (running() && Clock::now() < deadline) poll(nullptr, 0, 20);
    EXPECT_FALSE(running()) << "the link command's child outlived the send";
    if (running()) kill(pid, SIGKILL);
}

// What the file system around FILE can do to a send: a link as the archive
// or as FILE, another owner, a temporary file a cut-off rewrite left, a
// lock held by an editor or by another session.
TEST(SendFileSystemTest, NeighboursOfTheMessageFile)
{
    const std::string fourth = radiogram(10, "45000", "OH", "NOT SENT YET");
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> setUp;
        int status;
        bool connects;
        std::function<void(const TempDir&, const RunResult&)> expect;
    };
    std::optional<MessageStore> editor;
    SessionLock session;
    const Case cases[] = {
        {"the archive is a link", [](const TempDir& d) {
             writeFile(d.file("victim.conf"), "keep\n");
             ASSERT_EQ(symlink("victim.conf", d.file("MSGS.TXT.sent").c_str()), 0);
         }, 2, false, [](const TempDir& d, const RunResult& run) {
             EXPECT_NE(run.err.find("MSGS.TXT.sent cannot take the delivered messages: it is a symbolic link"),
                       std::string::npos) << run.err;
             EXPECT_EQ(readFile(d.file("victim.conf")), "keep\n");
             EXPECT_EQ(readFile(d.file("MSGS.TXT")), first);
         }},
        {"the archive is a dangling link", [](const TempDir& d) {
             ASSERT_EQ(symlink("nowhere", d.file("MSGS.TXT.sent").c_str()), 0);
         }, 2, false, [](const TempDir& d, const RunResult&) { EXPECT_FALSE(exists(d.file("nowhere"))); }},
        {"FILE is a link", [](const TempDir& d) {
             std::filesystem::create_directory(d.file("real"));
             std::filesystem::rename(d.file("MSGS.TXT"), d.file("real/msgs.txt"));
             ASSERT_EQ(symlink("real/msgs.txt", d.file("MSGS.TXT").c_str()), 0);
         }, 0, true, [](const TempDir& d, const RunResult&) {
             EXPECT_TRUE(std::filesystem::is_symlink(d.file("MSGS.TXT")));
             EXPECT_EQ(readFile(d.file("real/msgs.txt")), "");
             EXPECT_EQ(readFile(d.file("real/msgs.txt.sent")), first);
             EXPECT_FALSE(exists(d.file("MSGS.TXT.sent")));
         }},
        {"FILE of another owner", [](const TempDir& d) {
             if (geteuid() != 0) return;  // only root can give a file away
             ASSERT_EQ(chown(d.file("MSGS.TXT").c_str(), 4321, 4321), 0);
             ASSERT_EQ(chmod(d.file("MSGS.TXT").c_str(), 0640), 0);
         }, 0, true, [](const TempDir& d, const RunResult&) {
             struct stat info {};
             ASSERT_EQ(stat(d.file("MSGS.TXT").c_str(), &info), 0);
             if (geteuid() != 0) return;
             EXPECT_EQ(info.st_uid, 4321u);
             EXPECT_EQ(info.st_gid, 4321u);
             EXPECT_EQ(info.st_mode & 07777, 0640u);
         }},
        {"temporary files a cut-off rewrite left", [&fourth](const TempDir& d) {
             writeFile(d.file(leftTemporary("Ab12Cd")), first);   // a copy of what FILE holds
             writeFile(d.file(leftTemporary("Zz99Yy")), fourth);  // a record that is nowhere else
         }, 0, true, [](const TempDir& d, const RunResult& run) {
             EXPECT_FALSE(exists(d.file(leftTemporary("Ab12Cd"))));
             EXPECT_TRUE(exists(d.file(leftTemporary("Zz99Yy"))));
             EXPECT_NE(run.err.find(leftTemporary("Zz99Yy") + " is left from a cut-off rewrite"), std::string::npos)
                 << run.err;
         }},
        {"FILE locked by an editor", [&editor](const TempDir& d) {
             editor.emplace();
             ASSERT_TRUE(openMessageStore(*editor, systemFiles(), d.file("MSGS.TXT")).ok());
             ASSERT_TRUE(lockMessageStore(*editor).ok());
         }, 1, false, [](const TempDir& d, const RunResult& run) {
             EXPECT_NE(run.err.find("locked by another program for the whole time limit; nothing was sent or changed"),
                       std::string::npos) << run.err;
             EXPECT_EQ(readFile(d.file("MSGS.TXT")), first);
         }},
        {"FILE in another session", [&session](const TempDir& d) {
             ASSERT_TRUE(takeSessionLock(session, systemFiles(), d.file("MSGS.TXT")).ok());
         }, 1, false, [](const TempDir& d, const RunResult& run) {
             EXPECT_NE(run.err.find("MSGS.TXT is in use by another send or pickup"), std::string::npos) << run.err;
             EXPECT_EQ(readFile(d.file("MSGS.TXT")), first);
         }},
    };
    for (const Case& c : cases) {
        FakeBoard fake;
        TempDir dir;
        writeFile(dir.file("MSGS.TXT"), first);
        c.setUp(dir);
        fake.serve();
        const RunResult run = runTarvo(dir, sendArgs(fake.port, "1"));
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.out << run.err;
        EXPECT_EQ(!fake.received().empty(), c.connects) << c.what;
        c.expect(dir, run);
        if (editor) (void)closeMessageStore(*editor);
        editor.reset();
        releaseSessionLock(session);
    }
}

// A signal ends the wait for the lock an editor holds, at once.
TEST_F(ScriptedBoardTest, SignalEndsTheWaitForTheLock)
{
    writeFile(file, first);
    MessageStore editor;
    ASSERT_TRUE(openMessageStore(editor, systemFiles(), file).ok());
    ASSERT_TRUE(lockMessageStore(editor).ok());
    board.serve();
    const std::vector<std::string> argv = sendArgv(board.port, "600");
    const pid_t sender = spawnProgram(argv, work.file("run.out"), work.file("run.err"), runEnvironment(work, {}), work.path.c_str());
    ASSERT_GT(sender, 0);
    const Clock::time_point deadline = Clock::now() + patience;
    while (!lockWaiterOn(editor.inode) && Clock::now() < deadline) poll(nullptr, 0, 20);
    kill(sender, SIGTERM);
    EXPECT_EQ(waitStatusWithin(sender, patience), 1);
    EXPECT_NE(readFile(work.file("run.err")).find("interrupted while it was locked by another program"), std::string::npos)
        << readFile(work.file("run.err"));
    EXPECT_TRUE(board.received().empty());
    EXPECT_EQ(readFile(file), first);
    (void)closeMessageStore(editor);
}

}  // namespace
