// The service radiograms to the station of origin, byte for byte against
// records written by hand, each one the check takes without an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivery/delivery_copy.h"
#include "delivery/fixture_inbox.h"
#include "delivery/service_reply.h"
#include "output/preamble.h"
#include "radiogram/arl_table.h"
#include "radiogram/message_record.h"
#include "reading/message_reader.h"
#include "reading/message_rules.h"

namespace {

using namespace delivery;

std::string padded(const std::string& text) { return text + std::string(78 - text.size(), ' '); }

// Delivered 2027-01-03 14:30 UTC; the reply is saved at fixtureNow, 14:35.
constexpr std::time_t deliveredAt = fixtureNow - 5 * 60;

MessageRecord replyRecord(const InboxMessage& message, float number, const std::string& text)
{
    const ServiceOrigin origin{"N0CALL", "ANYTOWN OH", number, "06111"};
    const Workspace ws = serviceWorkspace(message, origin, text);
    return buildMessageRecord({ws.header, ws.text}, buildPreamble(ws, std::timespec{fixtureNow, 0}));
}

std::vector<std::string> handWritten(const std::string& preamble, std::vector<std::string> text)
{
    std::vector<std::string> lines = {"ST 06111 @ NTSCT ", "NTS TRAFFIC TO 06111 ", preamble, "W1AW ", "",
                                      "NEWINGTON CT 06111 ", "UNKNOWN "};
    for (const std::string& line : text) lines.push_back(padded(line));
    lines.push_back("N0CALL ");
    lines.push_back("/EX");
    return lines;
}

TEST(ServiceReply, RecordsAsWrittenByHand)
{
    const auto inbox = readInbox(fixtureInbox);
    const InboxMessage& hxc = inbox[0];
    const InboxMessage& hxb = inbox[1];
    const InboxMessage& hxd = inbox[2];
    const InboxMessage& other = inbox[3];
    ASSERT_TRUE(wantsDeliveryReport(hxc));
    ASSERT_TRUE(wantsRelayReport(hxd));
    ASSERT_FALSE(wantsDeliveryReport(other));

    struct Case {
        const char* what;
        MessageRecord record;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"HXC: ARL FORTY SEVEN",
         replyRecord(hxc, 1, deliveryReportText(hxc, {deliveredAt, "PHONE"})),
         handWritten("1 R N0CALL ARL 8 ANYTOWN OH 1435z/270103", {"ARL FORTY SEVEN 12 MARY SAMPLE 1/3 1430"})},
        {"HXD: ARL FORTY SEVEN, received from and how delivered",
         replyRecord(hxd, 2, deliveryReportText(hxd, {deliveredAt, "PHONE"})),
         handWritten("2 R N0CALL ARL 18 ANYTOWN OH 1435z/270103",
                     {"ARL FORTY SEVEN 14 ANN ROE 1/3 1430 X RECEIVED FROM N0BBS 1/2 2100Z X", "DELIVERED BY PHONE"})},
        {"undeliverable: ARL SIXTY SEVEN", replyRecord(other, 3, undeliverableText(other, "no such address")),
         handWritten("3 R N0CALL ARL 7 ANYTOWN OH 1435z/270103", {"ARL SIXTY SEVEN 15 NO SUCH ADDRESS"})},
        {"HXB expired: ARL SIXTY SEVEN", replyRecord(hxb, 4, undeliverableText(hxb, expiredReason(hxb))),
         handWritten("4 R N0CALL ARL 7 ANYTOWN OH 1435z/270103", {"ARL SIXTY SEVEN 13 HXB12 TIME EXPIRED"})},
    };
    std::string file;
    for (const Case& c : cases) {
        EXPECT_EQ(c.record.lines, c.expected) << c.what;
        EXPECT_FALSE(findRecordFault(c.record)) << c.what << ": " << findRecordFault(c.record).value_or("");
        for (const std::string& line : c.record.lines) file += line + "\r\n";
    }
    const MessageFileView view = readMessageFile(file);
    ASSERT_EQ(view.records.size(), 4u);
    for (const Finding& finding : checkMessageFile(view))
        EXPECT_NE(finding.severity, Severity::error) << finding.line << ": " << finding.text;
}

TEST(ServiceReply, DeliveryReportReadsBackAsTheArlText)
{
    const auto inbox = readInbox(fixtureInbox);
    const std::string text = deliveryReportText(inbox[2], {deliveredAt, "IN PERSON"});
    std::string fortySeven(findArlText(47)->text);
    for (const char* fill : {"14", "ANN ROE", "1/3", "1430"}) fortySeven.replace(fortySeven.find("_____"), 5, fill);
    EXPECT_EQ(spelledText({text}), fortySeven + " X RECEIVED FROM N0BBS 1/2 2100Z X DELIVERED BY IN PERSON");
}

}  // namespace
