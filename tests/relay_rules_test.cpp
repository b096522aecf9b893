// The rules a received preamble is held to at entry, the check a relaying
// station sends on, and the relay record's own lines.
#include <gtest/gtest.h>

#include <string>

#include "relay/relay_rules.h"

namespace {

TEST(RelayRules, EntryChecksAcceptTheFormsHandlersCopyAndRefuseTypingErrors)
{
    struct Case {
        bool (*rule)(std::string_view);
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {isMessageNumberText, "", true},
        {isMessageNumberText, "945", true},
        {isMessageNumberText, "NR945", false},
        {isMessageNumberText, "9 45", false},
        {isPrecedenceText, "", true},
        {isPrecedenceText, "R", true},
        {isPrecedenceText, "EMERGENCY", true},
        {isPrecedenceText, "TEST EMERGENCY", true},
        {isPrecedenceText, "test w", true},
        {isPrecedenceText, "Q", false},
        {isPrecedenceText, "RR", false},
        {isPrecedenceText, "TEST", false},
        {isPrecedenceText, "R TEST", false},
        {isPrecedenceText, "TEST TEST R", false},
        {isHandlingText, "", true},
        {isHandlingText, "HXG", true},
        {isHandlingText, "HXB12 HXC", true},
        {isHandlingText, "HXB 6", true},
        {isHandlingText, "HXCE", true},
        {isHandlingText, "HXB 12 HXC", true},
        {isHandlingText, "HXG HXC", true},
        {isHandlingText, "HXB12 6", false},
        {isHandlingText, "HX", false},
        {isHandlingText, "HX5", false},
        {isHandlingText, "HBX", false},
        {isHandlingText, "HXB12X", false},
        {isHandlingText, "6 HXB", false},
        {isCheckText, "", true},
        {isCheckText, "10", true},
        {isCheckText, "ARL 5", true},
        {isCheckText, "10/9", true},
        {isCheckText, "5/ARL 5", true},
        {isCheckText, "ARL 14/ARL 15", true},
        {isCheckText, "ARL5", false},
        {isCheckText, "TEN", false},
        {isCheckText, "10/", false},
        {isCheckText, "/9", false},
        {isCheckText, "10 / 9", false},
        {isCheckText, "10/9/8", false},
        {isPlaceText, "ANYTOWN OH", true},
        {isPlaceText, "ANYTOWN, OH", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rule(c.value), c.accepted) << '"' << c.value << '"';
}

TEST(RelayRules, TheCheckStaysAsReceivedOrGetsTheCountAfterASlash)
{
    struct Case {
        const char* received;
        int counted;
        bool arlText;  // the text holds an ARL text
        bool differs;
        const char* saved;
        const char* shown;
    };
    const Case cases[] = {
        {"10 ", 10, false, false, "10", "Text 10 groups, check 10: saved as 10"},
        {"10 ", 9, false, true, "10/9", "Text 9 groups, check 10 differs: saved as 10/9"},
        {"ARL 14 ", 15, true, true, "ARL 14/ARL 15", "Text 15 groups, check ARL 14 differs: saved as ARL 14/ARL 15"},
        // The count after the slash follows the text, ARL and all.
        {"9", 10, true, true, "9/ARL 10", "Text 10 groups, check 9 differs: saved as 9/ARL 10"},
        {"10", 10, true, true, "10/ARL 10", "Text 10 groups, check 10 differs: saved as 10/ARL 10"},
        {"ARL 5", 5, false, true, "ARL 5/5", "Text 5 groups, check ARL 5 differs: saved as ARL 5/5"},
        {"ARL 5", 5, true, false, "ARL 5", "Text 5 groups, check ARL 5: saved as ARL 5"},
        // Corrected on the way: the last figure is what the text must have.
        {"10/9 ", 9, false, false, "10/9", "Text 9 groups, check 10/9: saved as 10/9"},
        {"10/9 ", 8, false, true, "10/8", "Text 8 groups, check 10/9 differs: saved as 10/8"},
        {"5/ARL 5", 6, true, true, "5/ARL 6", "Text 6 groups, check 5/ARL 5 differs: saved as 5/ARL 6"},
        {"1", 1, false, false, "1", "Text 1 group, check 1: saved as 1"},
        {"", 9, false, false, "9", "Text 9 groups, no check received: saved as 9"},
        {"", 9, true, false, "ARL 9", "Text 9 groups, no check received: saved as ARL 9"},
        {" ", 0, false, false, "0", "Text 0 groups, no check received: saved as 0"},
    };
    for (const Case& c : cases) {
        const CheckComparison comparison = compareCheck(c.received, c.counted, c.arlText);
        EXPECT_EQ(comparison.differs, c.differs) << c.received << " vs " << c.counted;
        EXPECT_EQ(comparison.saved, c.saved) << c.received << " vs " << c.counted;
        EXPECT_EQ(checkComparisonText(comparison), c.shown);
    }
}

TEST(RelayRules, PreambleLineJoinsTheFieldsAsReceivedWithOneBlank)
{
    RelayState relay;
    relay.fields[relayNumber] = "945 ";
    relay.fields[relayPrecedence] = "EMERGENCY ";
    relay.fields[relayHandling] = "HXB12 ";
    relay.fields[relayStation] = "N2XYZ ";
    relay.fields[relayCheck] = "10 ";
    relay.fields[relayPlace] = "BUTLER  NJ  ";  // inner blanks as typed
    relay.fields[relayTimeFiled] = "1830Z ";
    relay.fields[relayDateFiled] = "JUL 1 ";
    EXPECT_EQ(relayPreambleLine(relay, "10/9"), "945 EMERGENCY HXB12 N2XYZ 10/9 BUTLER  NJ 1830Z JUL 1");

    // Fields never entered, emptied (one blank) or left out leave no gap.
    relay.fields[relayHandling] = "";
    relay.fields[relayTimeFiled] = " ";
    relay.fields[relayDateFiled] = "  0905z/920314 ";
    EXPECT_EQ(relayPreambleLine(relay, "10"), "945 EMERGENCY N2XYZ 10 BUTLER  NJ 0905z/920314");
    EXPECT_EQ(relayPreambleLine(RelayState{}, ""), "");
}

TEST(RelayRules, OperatorNotesAndUnsavedEntries)
{
    EXPECT_EQ(operatorNoteLine("RELAYED VIA 40M NET "), "OP NOTE RELAYED VIA 40M NET");
    EXPECT_EQ(operatorNoteLine(" "), std::nullopt);
    EXPECT_EQ(operatorNoteLine(""), std::nullopt);

    RelayState relay;
    EXPECT_FALSE(hasRelayEntries(relay));
    relay.fields[relayNoteAfterSignature] = " ";
    EXPECT_FALSE(hasRelayEntries(relay));
    relay.fields[relayNoteAfterSignature] = "X ";
    EXPECT_TRUE(hasRelayEntries(relay));
    clearRelayEntries(relay);
    EXPECT_FALSE(hasRelayEntries(relay));
}

}  // namespace
