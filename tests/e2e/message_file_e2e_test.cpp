// The message file and the ends of a run through the real program on a
// pseudo-terminal: the fatal report as the operator sees it, and a saved
// record that survives a hangup.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "flows.h"
#include "harness.h"

namespace {

using namespace e2e;

class MessageFileE2eTest : public ::testing::Test {
protected:
    Session s;

    // The setup's answers; the file is opened after the last one.
    void answerSetup(std::string_view fileName)
    {
        ASSERT_NO_FATAL_FAILURE(passStartScreens(s));
        ASSERT_NO_FATAL_FAILURE(e2e::answerSetup(s, {.fileName = std::string(fileName), .placeOfOrigin = "BOSTON MA"}));
    }

    int rowHolding(std::string_view text) const
    {
        for (int r = 1; r <= s.rows(); ++r)
            if (s.rowText(r).find(text) != std::string::npos) return r;
        return 0;
    }
};

TEST_F(MessageFileE2eTest, RefusedFileNameShowsTheReportAndEndsWithStatus1)
{
    answerSetup("");
    ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenDump();
    int row = rowHolding("Hit any key to return to system");
    ASSERT_GT(row, 1);
    const std::regex report("Bad file name or number in module TARVO11  at address [0-9A-F]{4}:[0-9A-F]{4} *");
    EXPECT_TRUE(std::regex_match(s.rowText(row - 1), report)) << s.screenDump();
    EXPECT_EQ(pressKeysUntilExit(s), exitedWith(1)) << s.screenDump();
    EXPECT_TRUE(s.fileNames().empty());
}

TEST_F(MessageFileE2eTest, HangupRightAfterASaveLeavesTheRecordInTheFile)
{
    ASSERT_TRUE(s.writeFile("msgs.txt", "B\r\n\x1A"));
    answerSetup("msgs.txt");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    // The header form, with a state and a zip code so that the record may
    // be saved.
    s.type("1\r\r\r\rOH\r02134\r");
    for (int i = 0; i < 9; ++i) s.type("\r");
    s.type("3\r");
    ASSERT_TRUE(s.waitForText("(S)ave to disk file")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();

    kill(s.pid(), SIGHUP);
    EXPECT_EQ(s.waitForExit(), exitedWith(128 + SIGHUP)) << s.screenDump();
    // The earlier run's log-off line stays last, the padding is written over.
    std::string bytes = s.fileBytes("msgs.txt").value_or("");
    EXPECT_EQ(bytes.substr(0, 3), "ST ") << bytes;
    EXPECT_EQ(bytes.find('\x1A'), std::string::npos);
    EXPECT_EQ(bytes.find("B\r\n"), bytes.size() - 3) << bytes;
    EXPECT_TRUE(bytes.ends_with("/EX\r\nB\r\n")) << bytes;
    EXPECT_EQ(s.fileNames(), std::vector<std::string>{"msgs.txt"});  // nothing unsaved to recover
}

}  // namespace
