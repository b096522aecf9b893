// A picked-up message relayed on without retyping (`tarvo relay --from`)
// and the inbox worked in the delivery mode (`tarvo deliver`).
#include <gtest/gtest.h>

#include <string>

#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

const std::string inbox =
    "ST 45000 @ NTSOH $7_W1AW\r\nNTS TRAFFIC TO 45000\r\nR:270102/2100Z @:N0BBS.#OH.USA.NOAM #:77\r\n"
    "12 R HXC W1AW 4 NEWINGTON CT 1200Z JAN 2\r\nMARY SAMPLE\r\n12 ELM STREET\r\nCENTERVILLE OH 45000\r\n"
    "513 555 0100\r\nARL FIFTY ONE BOB\r\nANN\r\n/EX\r\n";

TEST(DeliveryE2eTest, RelayFromTheInboxFillsTheFormsAndLogsTheCopyAsRelayedOn)
{
    Session s;
    ASSERT_TRUE(s.writeFile("inbox.txt", inbox));
    SessionOptions relay;
    relay.args = {"relay", "--from", "inbox.txt", "1"};
    ASSERT_TRUE(s.start(relay));
    ASSERT_TRUE(s.waitForText("Press any key to continue")) << s.screenDump();
    s.type("x");
    ASSERT_TRUE(s.waitForRow(8, "Enter name of message file:")) << s.screenDump();
    s.type("msgs.txt\r");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    s.type("1\r");
    ASSERT_TRUE(s.waitForRow(3, "Number:")) << s.screenDump();
    EXPECT_EQ(s.cellsText(3, 37, 38), "12") << s.screenDump();
    s.type("\r\r\r\r\r\r\r\r\r");
    ASSERT_TRUE(s.waitForRow(3, "To element:")) << s.screenDump();
    EXPECT_EQ(s.cellsText(3, 37, 47), "MARY SAMPLE") << s.screenDump();
    s.type("\r\r\r\r\r\r\r\r\r\r\r\r");
    ASSERT_TRUE(s.waitForText("Operator note after the address:")) << s.screenDump();
    s.type("\r\r");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    s.type("3\r");
    ASSERT_TRUE(s.waitForText("ARL FIFTY ONE BOB")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s, "B"));
    // The check as received lacks the ARL the text brings: relayed corrected.
    const std::string text = "ARL FIFTY ONE BOB";
    EXPECT_EQ(s.fileBytes("msgs.txt"),
              "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n12 R HXC W1AW 4/ARL 4 NEWINGTON CT 1200Z JAN 2\r\n"
              "MARY SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\n" +
                  text + std::string(78 - text.size(), ' ') + "\r\nANN \r\n/EX\r\nB\r\n");
    const std::vector<traffic::Entry> logged = stationLog(s);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].kind, "relayed-in");
    EXPECT_EQ(logged[0].inboxId, "7_W1AW");
    EXPECT_EQ(logged[0].from, "N0BBS");
}

TEST(DeliveryE2eTest, RelayFromAPositionWithoutARadiogramIsAUsageError)
{
    Session s;
    ASSERT_TRUE(s.writeFile("inbox.txt", inbox));
    SessionOptions relay;
    relay.args = {"relay", "--from", "inbox.txt", "2"};
    ASSERT_TRUE(s.start(relay));
    EXPECT_EQ(s.waitForExit().code, 2);
}

}  // namespace

namespace {

TEST(DeliveryE2eTest, DeliverMarksTheHxcMessageAndSavesItsArlFortySeven)
{
    Session s;
    ASSERT_TRUE(s.writeFile("inbox.txt", inbox));
    SessionOptions deliver;
    deliver.args = {"deliver", "inbox.txt"};
    ASSERT_TRUE(s.start(deliver));
    ASSERT_TRUE(s.waitForText("Due: reply owed")) << s.screenDump();
    EXPECT_EQ(s.rowText(3).substr(0, 71), "> 1  12   R HXC     W1AW   MARY SAMPLE 513-555-0100 new           reply");
    EXPECT_EQ(s.rowText(22).substr(0, 15), "Due: reply owed");

    s.type("\r");  // the delivery copy, with the ARL text written out
    ASSERT_TRUE(s.waitForText("Phone: 513-555-0100")) << s.screenDump();
    EXPECT_TRUE(s.waitForText("Greetings by Amateur Radio.")) << s.screenDump();
    ASSERT_TRUE(s.waitForText("HXC: report date and time of delivery to the originating station")) << s.screenDump();
    s.type("x");
    ASSERT_TRUE(s.waitForText("reply owed")) << s.screenDump();
    s.type("a");  // as received
    ASSERT_TRUE(s.waitForText("12 R HXC W1AW 4 NEWINGTON CT 1200Z JAN 2")) << s.screenDump();
    s.type("x");
    ASSERT_TRUE(s.waitForText("reply owed")) << s.screenDump();

    s.type("f");  // the printable form
    ASSERT_TRUE(s.waitForText("Write the form to:")) << s.screenDump();
    s.type("\r");
    ASSERT_TRUE(s.waitForText("Form written to inbox.txt-1.html")) << s.screenDump();
    EXPECT_NE(s.fileBytes("inbox.txt-1.html").value_or("").find("MARY SAMPLE"), std::string::npos);
    s.type("x");
    ASSERT_TRUE(s.waitForText("Due: reply owed")) << s.screenDump();

    s.type("d");
    ASSERT_TRUE(s.waitForText("How: 1 phone")) << s.screenDump();
    s.type("\r");
    ASSERT_TRUE(s.waitForText("UTC time delivered")) << s.screenDump();
    s.type("1430\r");
    ASSERT_TRUE(s.waitForText("Message file for the service replies:")) << s.screenDump();
    // Marked in the log before the screen says so.
    const std::vector<traffic::Entry> marked = stationLog(s);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].kind, "delivered");
    EXPECT_EQ(marked[0].how, "PHONE");
    EXPECT_EQ(marked[0].bid, "7_W1AW");
    s.type("out.txt\r");
    ASSERT_TRUE(s.waitForText("Your call sign:")) << s.screenDump();
    s.type("N0CALL\r");
    ASSERT_TRUE(s.waitForText("Your place of origin")) << s.screenDump();
    s.type("ANYTOWN OH\r");
    ASSERT_TRUE(s.waitForText("Zip of W1AW at NEWINGTON CT:")) << s.screenDump();
    s.type("06111\r");
    ASSERT_TRUE(s.waitForText("ARL FORTY SEVEN 12 MARY SAMPLE")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("delivered")) << s.screenDump();
    s.type("q");
    EXPECT_EQ(s.waitForExit().code, 0);

    const std::string saved = s.fileBytes("out.txt").value_or("");
    EXPECT_EQ(saved.substr(0, 42), "ST 06111 @ NTSCT \r\nNTS TRAFFIC TO 06111 \r\n") << saved;
    EXPECT_NE(saved.find(" R N0CALL ARL 8 ANYTOWN OH "), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nARL FORTY SEVEN 12 MARY SAMPLE "), std::string::npos) << saved;
    const std::vector<traffic::Entry> logged = stationLog(s);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].kind, "service");
    EXPECT_EQ(logged[1].how, "W1AW 12 HXC");
}

}  // namespace

namespace {

TEST(DeliveryE2eTest, AnHxbMessagePastItsTimeIsCancelledWithTheDeliveredKeyAndServiced)
{
    Session s;
    ASSERT_TRUE(s.writeFile("inbox.txt", "ST 45000 @ NTSOH $8_W1AW\r\nNTS TRAFFIC TO 45000\r\n"
                                         "13 P HXB1 W1AW 3 NEWINGTON CT 0100 200101\r\nJOHN DOE\r\n"
                                         "CENTERVILLE OH 45000\r\n5135550101\r\nCALL ME SOON\r\nANN\r\n/EX\r\n"));
    SessionOptions deliver;
    deliver.args = {"deliver", "inbox.txt"};
    deliver.env = {{"TZ", "EST5"}};
    ASSERT_TRUE(s.start(deliver));
    // Filed without Z: taken as UTC, and so marked.
    ASSERT_TRUE(s.waitForText("Due: cancel 2020-01-01 02:00 UTC (21:00 local) (filed time taken as UTC)"))
        << s.screenDump();
    EXPECT_NE(s.rowText(3).find("new           cancel"), std::string::npos) << s.screenDump();
    s.type("d");
    // The reason stands ready to keep (Enter) or change.
    ASSERT_TRUE(s.waitForText("Time ran out, cancelled because: HXB1 TIME EXPIRED")) << s.screenDump();
    s.type("\r");
    ASSERT_TRUE(s.waitForText("Message file for the service replies:")) << s.screenDump();
    const std::vector<traffic::Entry> marked = stationLog(s);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].kind, "undeliverable");
    EXPECT_EQ(marked[0].how, "HXB1 TIME EXPIRED");
    s.type("out.txt\rN0CALL\rANYTOWN OH\r06111\r");
    ASSERT_TRUE(s.waitForText("ARL SIXTY SEVEN 13 HXB1 TIME EXPIRED")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("undeliverable")) << s.screenDump();
    s.type("q");
    EXPECT_EQ(s.waitForExit().code, 0);
    EXPECT_NE(s.fileBytes("out.txt").value_or("").find("\r\nARL SIXTY SEVEN 13 HXB1 TIME EXPIRED "), std::string::npos);
    EXPECT_EQ(stationLog(s).back().kind, "service");
}

}  // namespace
