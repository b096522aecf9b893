// The operator's usual ways through the program, shared by the end-to-end
// tests: past the start-up screens, through the setup to the main menu, and
// out through the exit screen. Each asserts what it waits for; callers stop
// on ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "traffic/traffic_log.h"

namespace e2e {

struct SetupAnswers {
    std::string callSign = "N0CALL";
    std::string messageNumber = "7";
    std::string fileName = "msgs.txt";
    std::string arl = "N";
    std::string placeOfOrigin = "ANYTOWN OH";
};

// Title screen and warning, up to the setup's first prompt.
inline void passStartScreens(Session& s, const SessionOptions& options = {})
{
    ASSERT_TRUE(s.start(options));
    ASSERT_TRUE(s.waitForText("Press any key to continue")) << s.screenDump();
    s.type("x");
    ASSERT_TRUE(s.waitForText("or press any key to continue.")) << s.screenDump();
    s.type("x");
    ASSERT_TRUE(s.waitForText("Enter your call sign:")) << s.screenDump();
}

// The five answers, each waited for at its place.
inline void answerSetup(Session& s, const SetupAnswers& answers = {})
{
    s.type(answers.callSign + "\r");
    ASSERT_TRUE(s.waitFor([](const Session& t) { return t.cursor().row == 6 && t.cursor().col == 43; }))
        << s.screenDump();
    for (const std::string& answer : {answers.messageNumber, answers.fileName, answers.arl, answers.placeOfOrigin})
        s.type(answer + "\r");
}

inline void reachMenu(Session& s, const SetupAnswers& answers = {}, const SessionOptions& options = {})
{
    ASSERT_NO_FATAL_FAILURE(passStartScreens(s, options));
    ASSERT_NO_FATAL_FAILURE(answerSetup(s, answers));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
}

// Menu entry 2: the editor, once its legend stands.
inline void openEditor(Session& s)
{
    s.type("2\r");
    ASSERT_TRUE(s.waitForText("CTRL/Q - quit (menu)")) << s.screenDump();
}

// Menu entry 4 and the answer to the log-off question; the run ends with 0.
inline void leaveProgram(Session& s, std::string_view answer = "")
{
    s.type("4\r");
    ASSERT_TRUE(s.waitForText("otherwise just press the RETURN.")) << s.screenDump();
    s.type(std::string(answer) + "\r");
    EXPECT_EQ(s.waitForExit(), exitedWith(0)) << s.screenDump();
}

// The ends after a fatal report or a break drop keys typed during their
// short pause, so a key is pressed again until the program has gone.
inline ExitStatus pressKeysUntilExit(Session& s)
{
    for (int i = 0; i < 40; ++i) {
        s.type("x");
        ExitStatus status = s.waitForExit(Millis(500));
        if (status.finished) return status;
    }
    return s.waitForExit();
}

// The lines of the station's traffic log as the session's runs left it.
inline std::string stationLogText(const Session& s)
{
    std::ifstream in(s.homeDirectory() + "/state/tarvo/traffic.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline std::vector<traffic::Entry> stationLog(const Session& s) { return traffic::parseLog(stationLogText(s)).entries; }

}  // namespace e2e
