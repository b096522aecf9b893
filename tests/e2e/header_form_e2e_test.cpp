// The header form reached through the real program's start-up, setup and
// main menu on a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>

#include "flows.h"
#include "harness.h"

namespace {

using namespace e2e;

class HeaderFormE2eTest : public ::testing::Test {
protected:
    Session s;

    void reachMenu() { ASSERT_NO_FATAL_FAILURE(e2e::reachMenu(s)); }

    void openForm()
    {
        s.type("1\r");
        ASSERT_TRUE(waitForMarker(3)) << s.screenDump();
    }

    // Carriage returns until the form returns to the menu.
    void passRemainingFields(int count)
    {
        for (int i = 0; i < count; ++i) s.type(keys::enter);
        ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    }

    void leave() { ASSERT_NO_FATAL_FAILURE(leaveProgram(s)); }

    // The field marker ">" in column 36 of `row`, the form drawn above it.
    [[nodiscard]] bool waitForMarker(int row)
    {
        return s.waitFor([row](const Session& t) {
            return t.cellsText(row, 20, 36) != std::string(17, ' ') && t.cellsText(row, 36, 36) == ">";
        });
    }

    std::string value(int row) const { return s.cellsText(row, 37, 80); }
};

TEST_F(HeaderFormE2eTest, TypedFieldIsShownAndKeptForTheNextOpening)
{
    reachMenu();
    openForm();
    EXPECT_EQ(value(8), "UNKNOWN" + std::string(37, ' '));

    s.type("JOHM");
    s.type(keys::backspace);
    s.type("N");
    s.type(keys::enter);
    ASSERT_TRUE(waitForMarker(4)) << s.screenDump();
    EXPECT_EQ(value(3), "JOHN" + std::string(40, ' '));
    passRemainingFields(13);

    openForm();
    EXPECT_EQ(value(3), "JOHN" + std::string(40, ' '));
    passRemainingFields(14);
    leave();
}

TEST_F(HeaderFormE2eTest, StateOverItsLimitIsBlankedAndAskedAgain)
{
    reachMenu();
    openForm();
    for (int i = 1; i < 4; ++i) s.type(keys::enter);
    s.type("OHI");
    ASSERT_TRUE(s.waitFor([this](const Session&) { return value(6).substr(0, 3) == "OHI"; })) << s.screenDump();
    s.type(keys::enter);
    ASSERT_TRUE(s.waitFor([this](const Session&) { return value(6) == std::string(44, ' '); })) << s.screenDump();
    EXPECT_EQ(s.cellsText(6, 36, 36), ">");

    // An arrow key is no character for a field: the row stays as it is.
    s.type(keys::left);
    s.type("OH\r");
    ASSERT_TRUE(waitForMarker(7)) << s.screenDump();
    EXPECT_EQ(value(6), "OH" + std::string(42, ' '));
    EXPECT_EQ(s.cellsText(6, 36, 36), " ");
    passRemainingFields(10);
    leave();
}

}  // namespace
