// The preamble: the check (the text's group count) and the ten pieces of
// the preamble line, time and date filed in UTC.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console_fixture.h"
#include "output/preamble.h"
#include "support/worked_example.h"

namespace {

TEST(CountCheck, CountsBlankSeparatedRunsPerLine)
{
    struct Case {
        std::vector<std::pair<int, std::string>> lines;
        int words;
    };
    const Case cases[] = {
        {{}, 0},
        {{{1, "HAPPY BIRTHDAY"}}, 2},
        {{{1, "   HAPPY   BIRTHDAY"}}, 2},
        {{{1, std::string(75, ' ') + "END"}}, 1},
        {{{1, std::string(78, 'X')}}, 1},
        {{{1, "FIRST"}, {15, "LAST WORDS"}}, 3},
        {{{1, std::string(77, ' ') + "A"}, {2, "B"}}, 2},  // no word runs across lines
        {{{3, "X, Y. \x01 ?"}}, 4},
    };
    for (const Case& c : cases) {
        Workspace ws = makeWorkspace();
        for (const auto& [n, text] : c.lines) setTextLine(ws, n, text);
        EXPECT_EQ(countCheck(ws), c.words) << (c.lines.empty() ? "" : c.lines[0].second);
    }
}

TEST(Preamble, JoinsTheTenPiecesWithTheirOwnBlanks)
{
    Workspace ws = workedExample();
    EXPECT_EQ(buildPreamble(ws, workedExampleClock), "7 R N0CALL  10 ANYTOWN OH 0905z/920314");

    ws.profile.arlPrefix = "ARL";
    ws.header[handlingInst] = "HXG ";
    ws.profile.messageNumber = 123;
    setTextLine(ws, 1, "");
    // The text decides the ARL, not the operator's answer at the setup.
    EXPECT_EQ(buildPreamble(ws, workedExampleClock), "123 R HXG N0CALL  0 ANYTOWN OH 0905z/920314");
    ws.profile.arlPrefix = "";
    setTextLine(ws, 1, "ARL FIFTY");
    EXPECT_EQ(buildPreamble(ws, workedExampleClock), "123 R HXG N0CALL ARL 2 ANYTOWN OH 0905z/920314");

    ws.profile.messageNumber = 12.5f;
    ws.header[msgPriority] = "";
    EXPECT_EQ(buildPreamble(ws, {946684799, 0}), "12.5 HXG N0CALL ARL 2 ANYTOWN OH 2359z/991231");

    // EMERGENCY is written in full, in a drill too; the field keeps what was typed.
    const std::pair<const char*, const char*> emergencies[] = {
        {"E ", "EMERGENCY "}, {"e ", "EMERGENCY "}, {"TEST E ", "TEST EMERGENCY "}, {"TEST R ", "TEST R "}, {"TE ", "TE "}};
    for (const auto& [emergency, written] : emergencies) {
        ws.header[msgPriority] = emergency;
        EXPECT_EQ(buildPreamble(ws, {946684799, 0}), "12.5 " + std::string(written) + "HXG N0CALL ARL 2 ANYTOWN OH 2359z/991231");
        EXPECT_EQ(ws.header[msgPriority], emergency);
    }
}

TEST(Preamble, TimeAndDateAreUtcWhateverTheLocalZone)
{
    const char* oldZone = std::getenv("TZ");
    std::string saved = oldZone ? oldZone : "";
    setenv("TZ", "AEST-10", 1);  // ten hours ahead: local date is already the 15th
    tzset();
    ScriptedConsole con;
    con.clock = {700576200, 0};  // 1992-03-14 12:30:00 UTC, 22:30 local
    EXPECT_EQ(currentTime(con.run), "12:30:00");
    con.clock = {700590600, 0};  // 16:30 UTC, 02:30 on the 15th local
    Workspace ws = workedExample();
    std::string preamble = buildPreamble(con.run, ws);
    EXPECT_EQ(preamble.substr(preamble.size() - 12), "1630z/920314");
    oldZone ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    tzset();
}

}  // namespace
