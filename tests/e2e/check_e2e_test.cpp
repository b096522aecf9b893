// `tarvo check` and `tarvo list` run as built, on message files in a fresh
// directory: the whole output and the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <utility>

#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

struct Result {
    int status = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs the program in `directory` with `args`, no terminal on standard input.
Result runIn(const Session& s, const std::string& args)
{
    const std::string command = "cd '" + s.directory() + "' && " + TARVO_BINARY + " " + args + " </dev/null 2>stderr.txt";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = s.fileBytes("stderr.txt").value_or("");
    return result;
}

std::string text78(const std::string& text)
{
    return text + std::string(78 - text.size(), ' ');
}

// Three messages and a log-off line between them, with a fault or two in
// each; the last has no /EX and no final line end.
const std::string faultyFile =
    "ST 4500 @ NTSOH \r\nNTS TRAFFIC TO 4500 \r\n7 R N0CALL  9 ANYTOWN OH 0905z/920314\r\n"
    "MARY SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\n" +
    text78("HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY") + "\r\nBOB \r\n/EX\r\n"
    "B\r\n"
    "ST 45000 @ NTSZZ \r\nNTS TRAFFIC TO 45000 \r\n8 R HXB N0CALL ARL 3 ANYTOWN OH 0906z/920314\r\n"
    "JOHN SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n555 0100 \r\n" +
    text78("ARL FIFTY X") + "\r\nBOB \r\n/EX\r\n"
    "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n9 R N0CALL  2 ANYTOWN OH 0907z/920314\r\n"
    "ANN SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\n" +
    text78("Hi there?") + "\r\n/ABORT\r\nBOB ";

TEST(CheckE2eTest, FaultyFileGivesEveryFindingAndStatus1)
{
    Session s;
    ASSERT_TRUE(s.writeFile("faulty.txt", faultyFile));
    const Result check = runIn(s, "check faulty.txt");
    EXPECT_EQ(check.output,
              "faulty.txt:1: error: zip 4500 is not 5 digits: the board refuses the message and runs its lines as commands\n"
              "faulty.txt:3: error: check 9 but the text has 10 groups: the receiving operator takes the text as garbled and asks for it again\n"
              "faulty.txt:11: error: log-off line B before later messages: the board hangs up here and they are never sent\n"
              "faulty.txt:12: error: state ZZ is not a US state, territory, military or Canadian province code: the board misroutes or refuses the message\n"
              "faulty.txt:14: error: HXB has no number of hours: the delivering station does not know when to cancel the message\n"
              "faulty.txt:18: warning: phone 555 0100 has 7 figures, not 10: the delivering station may not reach the number\n"
              "faulty.txt:19: warning: the text ends with X: X separates sentences and is not sent at the end\n"
              "faulty.txt:22: error: the message has no /EX before the end of the file: the board never closes it and takes what follows as its text\n"
              "faulty.txt:29: warning: text holds ?: NTS text has letters, figures and / only (X for a period, QUERY for a question mark); stations on the way may drop the rest\n"
              "faulty.txt:29: warning: lower-case letters: NTS traffic is sent in capitals; stations on the way may copy them wrong\n"
              "faulty.txt:30: error: line begins /AB: the board cancels the message here and runs the lines after it as commands\n"
              "faulty.txt:31: error: the last line has no line end: the board waits for the rest of it and the upload stops short\n"
              "faulty.txt: 3 messages, 1 log-off line, 8 errors, 4 warnings\n");
    EXPECT_EQ(check.errors, "");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(s.fileBytes("faulty.txt"), faultyFile);  // only read

    const Result list = runIn(s, "list faulty.txt");
    EXPECT_EQ(list.output,
              "  POS NUMBER PREC      HANDLING ZIP        ST CITY                 CHECK   GROUPS  ERROR\n"
              "    1 7      R                  4500       OH CENTERVILLE          9           10  yes\n"
              "    2 8      R         HXB      45000      ZZ CENTERVILLE          ARL 3        3  yes\n"
              "    3 9      R                  45000      OH CENTERVILLE          2            2  yes\n"
              "log-off line 11: B\n");
    EXPECT_EQ(list.status, 0);
}

TEST(CheckE2eTest, UnreadableFileAndWrongCommandLineGiveStatus2)
{
    Session s;
    ASSERT_TRUE(s.writeFile("clean.txt", "B\r\n"));
    const Result missing = runIn(s, "check clean.txt missing.txt");
    EXPECT_EQ(missing.output, "clean.txt: 0 messages, 1 log-off line, 0 errors, 0 warnings\n");
    EXPECT_EQ(missing.errors, "tarvo: cannot read missing.txt: No such file or directory\n");
    EXPECT_EQ(missing.status, 2);

    const Result directory = runIn(s, "list .");
    EXPECT_EQ(directory.errors, "tarvo: cannot read .: Is a directory\n");
    EXPECT_EQ(directory.status, 2);

    // A file name is shown without its control bytes.
    const Result escaped = runIn(s, "check \"$(printf 'x\\033[2J')\"");
    EXPECT_EQ(escaped.errors, "tarvo: cannot read x\\x1B[2J: No such file or directory\n");
    EXPECT_EQ(escaped.status, 2);

    const std::pair<const char*, const char*> wrongLines[] = {
        {"check", "tarvo: check: missing file operand\n"},
        {"list", "tarvo: list: missing file operand\n"},
        {"list clean.txt clean.txt", "tarvo: list: extra operand 'clean.txt'\n"},
    };
    for (const auto& [args, problem] : wrongLines) {
        const Result usage = runIn(s, args);
        EXPECT_EQ(usage.status, 2) << args;
        EXPECT_EQ(usage.errors, std::string(problem) + "Try 'tarvo --help' for more information.\n") << args;
    }
}

// What the program itself saves passes the check without a finding.
TEST(CheckE2eTest, ProgramsOwnRecordIsClean)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    ASSERT_NO_FATAL_FAILURE(enterHeaderFields(s, {"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE", "OH", "45000", "513 555 0100",
                                                  "R", "HXG", "BOB", "1 OAK ROAD", "ANYTOWN", "OH", "45001", ""}));
    ASSERT_NO_FATAL_FAILURE(enterText(s, "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY\r\rSEE YOU SOON"));
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s, "B"));

    const Result check = runIn(s, "check msgs.txt");
    EXPECT_EQ(check.output, "msgs.txt: 1 message, 1 log-off line, 0 errors, 0 warnings\n");
    EXPECT_EQ(check.status, 0);
}

}  // namespace

namespace {

// One run with N answered to ARL: an ARL text is saved with ARL 5 (the
// preview says the ARL was put in), then a plain text with 8; a drill's
// TEST R and HXB24 are originated. Both read clean and go out as saved.
TEST(CheckE2eTest, ArlFollowsTheTextMessageByMessage)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    ASSERT_NO_FATAL_FAILURE(enterHeaderFields(s, {"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE", "OH", "45000", "513 555 0100",
                                                  "TEST R", "HXB24", "BOB", "", "", "", "", ""}));
    ASSERT_NO_FATAL_FAILURE(enterText(s, "ARL FIFTY HAPPY BIRTHDAY MARY"));
    s.type("3\r");
    ASSERT_TRUE(s.waitForRow(24, "                   ARL text: ARL put in the check")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(enterText(s, keys::ctrl('e') + std::string("HAPPY BIRTHDAY X ALL THE BEST TO YOU")));
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s, "B"));

    const Result check = runIn(s, "check msgs.txt");
    EXPECT_EQ(check.output, "msgs.txt: 2 messages, 1 log-off line, 0 errors, 0 warnings\n");
    EXPECT_EQ(check.status, 0);
    const Result send = runIn(s, "send msgs.txt --dry-run");
    EXPECT_EQ(send.status, 0) << send.output << send.errors;
    EXPECT_NE(send.output.find("> 7 TEST R HXB24 N0CALL ARL 5 ANYTOWN OH "), std::string::npos) << send.output;
    EXPECT_NE(send.output.find("> 8 TEST R HXB24 N0CALL  8 ANYTOWN OH "), std::string::npos) << send.output;
}

// The list shows what the file says: the number without NR, the check as
// written, the groups as counted, and no number for a personal message.
TEST(CheckE2eTest, ListShowsRelayedAndHandWrittenRecords)
{
    Session s;
    const std::string file =
        "ST 45000 @ NTSOH\r\nNTS TRAFFIC TO 45000\r\nNR 945 EMERGENCY HXB12 N2XYZ 10/9 BUTLER NJ 1830Z JUL 1\r\n"
        "MARY SAMPLE\r\n12 ELM STREET\r\nCENTERVILLE OH 45000\r\n513 555 0100\r\nOP NOTE RCVD W3ABC\r\n" +
        text78("ROADS CLOSED NORTH OF TOWN X ALL ARE SAFE") + "\r\nBOB\r\nOP NOTE RELAYED TO N8XYZ\r\n/EX\r\n"
        "SP W1AW @ W1AW\r\nHello\r\nSee you at 8 on Sunday\r\n73 Bob\r\n/EX\r\n";
    ASSERT_TRUE(s.writeFile("relayed.txt", file));
    const Result list = runIn(s, "list relayed.txt");
    EXPECT_EQ(list.output,
              "  POS NUMBER PREC      HANDLING ZIP        ST CITY                 CHECK   GROUPS  ERROR\n"
              "    1 945    EMERGENCY HXB12    45000      OH CENTERVILLE          10/9         9  no\n"
              "    2                           W1AW          73 Bob                            0  no\n");
    EXPECT_EQ(runIn(s, "check relayed.txt").output, "relayed.txt: 2 messages, 0 log-off lines, 0 errors, 0 warnings\n");
}

}  // namespace
