// The delivery's core over a fixture inbox: what each message asks of the
// delivering station, when it falls due, the delivery copy and its state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <ctime>
#include <string>

#include "delivery/delivery_copy.h"
#include "delivery/inbox_message.h"
#include "delivery/relay_fill.h"
#include "base/text.h"
#include "delivery/fixture_inbox.h"
#include "radiogram/arl_table.h"

namespace {

using namespace delivery;

// Local time for the test: five hours behind UTC, no summer time.
class InLocalZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "EST5", 1);
        tzset();
    }
    void TearDown() override
    {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

std::string replaced(std::string text, std::initializer_list<const char*> fills)
{
    for (const char* fill : fills) text.replace(text.find("_____"), 5, fill);
    return text;
}

TEST(Inbox, ReadsEveryMessageWithItsParts)
{
    const auto inbox = readInbox(fixtureInbox);
    ASSERT_EQ(inbox.size(), 6u);
    const InboxMessage& first = inbox[0];
    EXPECT_EQ(first.position, 1u);
    EXPECT_EQ(first.bid, "1_W1AW");
    EXPECT_EQ(first.number, "12");
    EXPECT_EQ(first.handling, "HXC");
    EXPECT_EQ(first.station, "W1AW");
    EXPECT_EQ(first.place, "NEWINGTON CT");
    EXPECT_EQ(first.addressee, (std::vector<std::string>{"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE OH 45000"}));
    EXPECT_EQ(first.phone, "513 555 0100");
    EXPECT_EQ(first.signature, "BOB");
    EXPECT_EQ(first.receivedFrom, "N0BBS");
    EXPECT_EQ(first.receivedWhen, "270102/2100Z");
    EXPECT_EQ(first.asReceived.front(), "ST 45000 @ NTSOH $1_W1AW");
    EXPECT_EQ(first.asReceived.back(), "/EX");
    EXPECT_EQ(inbox[3].handling, "HXA50 HXE");
}

TEST_F(InLocalZone, DueTimesOfTheList)
{
    const auto inbox = readInbox(fixtureInbox);
    struct Case {
        std::size_t at;
        const char* due;
    };
    const Case cases[] = {
        {0, "reply owed"},
        // Filed 2230 without Z on 1/2: taken as UTC, marked "?".
        {1, "cancel 2027-01-03 10:30Z/05:30?"},
        {2, "reply owed"},
        {3, "reply owed"},
        // Filed DEC 20 (last year, as JAN 3 is now): the next 15th after it.
        {4, "hold to 2027-01-15"},
        {5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dueSummary(inbox[c.at], fixtureNow), c.due) << c.at;

    const auto cancel = cancelTime(inbox[1], fixtureNow);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(dueText(*cancel), "2027-01-03 10:30 UTC (05:30 local) (filed time taken as UTC)");
}

TEST(Inbox, FiledTimesInTheFormsHandlersWrite)
{
    struct Case {
        const char* time;
        const char* date;
        const char* utc;  // nullptr: not read
        bool takenAsUtc;
    };
    const Case cases[] = {
        {"0905z", "920314", "1992-03-14 09:05", false},
        {"0905Z", "JUL 13", "2026-07-13 09:05", false},  // a JUL 13 still to come is last year's
        {"1200Z", "JAN 3", "2027-01-03 12:00", false},
        {"0800", "1-2-27", "2027-01-02 08:00", true},
        {"0800Z", "2-30-27", nullptr, false},
        {"2460Z", "JAN 3", nullptr, false},
        {"", "JAN 3", nullptr, false},
    };
    for (const Case& c : cases) {
        const auto filed = filedTime(c.time, c.date, fixtureNow);
        if (c.utc == nullptr) {
            EXPECT_FALSE(filed) << c.time << " " << c.date;
            continue;
        }
        ASSERT_TRUE(filed) << c.time << " " << c.date;
        char text[32];
        std::tm tm{};
        gmtime_r(&filed->at, &tm);
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
        EXPECT_EQ(text, std::string(c.utc));
        EXPECT_EQ(filed->takenAsUtc, c.takenAsUtc);
    }
}

TEST(Inbox, HoldDateIsTheNextSuchDayAfterFiling)
{
    InboxMessage m;
    m.time = "0900Z";
    const struct {
        const char* handling;
        const char* date;
        const char* hold;
    } cases[] = {
        {"HXF15", "270103", "2027-01-15"}, {"HXF3", "270103", "2027-02-03"},  // the filing day itself is not after it
        {"HXF31", "270201", "2027-03-31"},  // February has no 31st
        {"HXF", "270103", ""},
        {"HXF40", "270103", ""},
    };
    for (const auto& c : cases) {
        m.handling = c.handling;
        m.date = c.date;
        EXPECT_EQ(holdDate(m, fixtureNow), c.hold) << c.handling << " " << c.date;
    }
}

TEST(Inbox, DutiesInWords)
{
    const auto duties = handlingDuties("HXA50 HXBC HXD HXE HXF15 HXG");
    const std::vector<std::string> expected = {
        "HXA50: collect telephone delivery authorized within 50 miles",
        "HXB: cancel if not delivered within the hours (none given) of filing, and service the originating station",
        "HXC: report date and time of delivery to the originating station",
        "HXD: report to the originating station the station from which received, with date and time, and the "
        "station to which relayed, with date and time, or, if delivered, the date, time and method of delivery",
        "HXE: get a reply from the addressee",
        "HXF15: hold delivery until the date (none given)",
        "HXG: delivery by mail or toll call not required, and if toll or other expense is involved, cancel and "
        "service the originating station",
    };
    EXPECT_EQ(duties, expected);
}

TEST(DeliveryCopy, ArlTextsSpelledOutWithTheirFillIns)
{
    const std::string fortySix(findArlText(46)->text);
    const std::string sixtySeven = replaced(std::string(findArlText(67)->text), {"3", "NO SUCH STREET"});
    EXPECT_EQ(spelledText({"ARL FORTY SIX ARL SIXTY SEVEN 3 NO SUCH STREET X LOVE"}),
              fortySix + " " + sixtySeven + " X LOVE");

    const std::string fortySeven(findArlText(47)->text);
    EXPECT_EQ(spelledText({"ARL FORTY SEVEN 12 MARY", "ANN SAMPLE 1/3 1430"}),
              replaced(fortySeven, {"12", "MARY ANN SAMPLE", "1/3", "1430"}));
    // Fewer words than blanks leave the rest open; a number without a text stays as written.
    EXPECT_EQ(spelledText({"ARL FORTY SEVEN 12 X ARL NINETY NINE"}),
              replaced(fortySeven, {"12"}) + " X ARL NINETY NINE");
    EXPECT_EQ(spelledText({"ARL FIFTY ONE BOB"}), replaced(std::string(findArlText(51)->text), {"BOB"}));
}

TEST(DeliveryCopy, PhoneInGroups)
{
    const struct {
        const char* phone;
        const char* groups;
    } cases[] = {
        {"513 555 0100", "513-555-0100"}, {"(513) 555-0100", "513-555-0100"}, {"5135550100", "513-555-0100"},
        {"555 0100", "555-0100"},         {"UNKNOWN", "UNKNOWN"},             {"1 513 555 0100", "1 513 555 0100"},
    };
    for (const auto& c : cases) EXPECT_EQ(phoneGroups(c.phone), c.groups);
}

TEST_F(InLocalZone, CopyHoldsPhoneRowTextAndDuties)
{
    const auto inbox = readInbox(fixtureInbox);
    const auto copy = deliveryCopy(inbox[1], fixtureNow);
    EXPECT_EQ(copy[0], "To: JOHN DOE");
    EXPECT_EQ(copy[3], "Phone: 513-555-0101");
    EXPECT_NE(std::find(copy.begin(), copy.end(), "CALL ME SOON"), copy.end());
    EXPECT_NE(std::find(copy.begin(), copy.end(), "Signed: BOB"), copy.end());
    std::string joined;
    for (const auto& line : copy) joined += line + " ";
    EXPECT_NE(joined.find("HXB12: cancel if not delivered within 12 hours of filing, and service the originating "
                          "station; due 2027-01-03 10:30 UTC (05:30 local) (filed time taken as UTC)"),
              std::string::npos)
        << joined;
    for (const auto& line : copy) EXPECT_LE(line.size(), 78u) << line;

    const auto held = deliveryCopy(inbox[4], fixtureNow);
    EXPECT_EQ(held.back(), "HXF15: hold delivery until 2027-01-15");
}

TEST(InboxState, FromTheTrafficLog)
{
    const auto inbox = readInbox(fixtureInbox);
    std::vector<traffic::Entry> log;
    EXPECT_EQ(stateOf(inbox[0], log), DeliveryState::fresh);
    log.push_back(entryFor(inbox[0], traffic::delivered, "2027-01-03T14:30:00Z", "PHONE", "inbox"));
    log.push_back(entryFor(inbox[1], traffic::undeliverable, "2027-01-03T14:31:00Z", "NO SUCH NUMBER", "inbox"));
    traffic::Entry relayed;
    relayed.kind = traffic::relayedIn;
    relayed.inboxId = inbox[2].bid;
    log.push_back(relayed);
    EXPECT_EQ(stateOf(inbox[0], log), DeliveryState::delivered);
    EXPECT_EQ(stateOf(inbox[1], log), DeliveryState::undeliverable);
    EXPECT_EQ(stateOf(inbox[2], log), DeliveryState::relayedOn);
    EXPECT_EQ(stateOf(inbox[3], log), DeliveryState::fresh);
    EXPECT_EQ(log[0].how, "PHONE");
    EXPECT_EQ(log[0].bid, "1_W1AW");

    // The line read back from its stored form keeps how it was delivered.
    const auto view = traffic::parseLog(traffic::headerLine() + traffic::formatLine(log[0]));
    ASSERT_EQ(view.entries.size(), 1u);
    EXPECT_EQ(stateOf(inbox[0], view.entries), DeliveryState::delivered);
    EXPECT_EQ(view.entries[0].how, "PHONE");
}

}  // namespace

namespace {

TEST(RelayFrom, FillsEveryFieldOfTheMessage)
{
    const auto inbox = delivery::readInbox(fixtureInbox);
    Workspace ws = makeWorkspace();
    ASSERT_EQ(delivery::fillRelay(inbox[0], ws), "");
    const auto& r = ws.relay.fields;
    const std::array<std::string, 9> preamble = {"", "12 ", "R ", "HXC ", "W1AW ", "ARL 9 ", "NEWINGTON CT ",
                                                 "1200Z ", "JAN 2 "};
    for (int f = relayNumber; f <= relayDateFiled; ++f) EXPECT_EQ(r[f], preamble[f]) << f;
    EXPECT_EQ(r[relayReceivedFrom], "N0BBS ");
    EXPECT_EQ(ws.relay.inboxId, "1_W1AW");
    EXPECT_EQ(ws.header[toElement], "MARY SAMPLE ");
    EXPECT_EQ(ws.header[toAddress], "12 ELM STREET ");
    EXPECT_EQ(ws.header[toCity], "CENTERVILLE ");
    EXPECT_EQ(ws.header[toState], "OH ");
    EXPECT_EQ(ws.header[toZip], "45000 ");
    EXPECT_EQ(ws.header[toPhone], "513 555 0100 ");
    EXPECT_EQ(ws.header[signature], "BOB ");
    EXPECT_EQ(ws.text[1].substr(0, 54), "ARL FORTY SIX ARL SIXTY SEVEN 3 NO SUCH STREET X LOVE ");
    EXPECT_EQ(ws.text[1].size(), 78u);
    EXPECT_TRUE(isBlank(ws.text[2]));

    // A text line wider than the editor's is broken at blanks, not cut.
    delivery::InboxMessage wide = inbox[1];
    wide.text = {std::string(70, 'A') + " " + std::string(20, 'B')};
    Workspace ws2 = makeWorkspace();
    ASSERT_EQ(delivery::fillRelay(wide, ws2), "");
    EXPECT_EQ(ws2.text[1], std::string(70, 'A') + std::string(8, ' '));
    EXPECT_EQ(ws2.text[2].substr(0, 20), std::string(20, 'B'));
    wide.text.assign(16, "WORD");
    EXPECT_NE(delivery::fillRelay(wide, ws2), "");
}

}  // namespace
