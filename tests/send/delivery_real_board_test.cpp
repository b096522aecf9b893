// Delivery against a private instance of the real board: an HXC message
// picked up, delivered in `tarvo deliver`, its ARL FORTY SEVEN saved there,
// sent to the board and read back.
#include <regex>

#include "harness.h"
#include "send_fixture.h"

namespace {

using namespace sendtest;

TEST(DeliveryRealBoardTest, HxcMessagePickedUpDeliveredAndItsReportReadBackOnTheBoard)
{
    RealBoard board;
    const std::string why = board.start();
    ASSERT_TRUE(why.empty()) << why;
    TempDir work;
    BoardClient origin(board.port, "W1AW");
    ASSERT_TRUE(origin.loggedIn());
    const int posted = origin.post("ST 45000 @ NTSOH", "QTC1 CENTERVILLE OH 45000",
                                   {"12 R HXC W1AW 4 NEWINGTON CT 1200Z JAN 2", "MARY SAMPLE", "12 ELM STREET",
                                    "CENTERVILLE OH 45000", "513 555 0100", "ARL FIFTY ONE BOB", "ANN"});
    ASSERT_GT(posted, 100);

    e2e::Session s;
    const std::string port = "127.0.0.1:" + std::to_string(board.port);
    const std::string inbox = s.directory() + "/inbox.txt";
    const RunResult pickup = runTarvo(work, {"pickup", inbox, "--bbs", port, "--call", "N0CALL", "--zip", "45000"});
    ASSERT_EQ(pickup.status, 0) << pickup.out << pickup.err;

    e2e::SessionOptions deliver;
    deliver.args = {"deliver", "inbox.txt"};
    ASSERT_TRUE(s.start(deliver));
    ASSERT_TRUE(s.waitForText("Due: reply owed")) << s.screenDump();
    s.type("d");
    ASSERT_TRUE(s.waitForText("How: 1 phone")) << s.screenDump();
    s.type("\r1430\r");
    ASSERT_TRUE(s.waitForText("Message file for the service replies:")) << s.screenDump();
    s.type("out.txt\rN0CALL\rANYTOWN OH\r06111\r");
    ASSERT_TRUE(s.waitForText("ARL FORTY SEVEN 12 MARY SAMPLE")) << s.screenDump();
    s.type("S");
    ASSERT_TRUE(s.waitForText("delivered")) << s.screenDump();
    s.type("q");
    ASSERT_EQ(s.waitForExit().code, 0);
    const std::string saved = s.fileBytes("out.txt").value_or("");
    const std::size_t text = saved.find("ARL FORTY SEVEN 12 MARY SAMPLE ");
    ASSERT_NE(text, std::string::npos) << saved;
    const std::string textLine = saved.substr(text, saved.find(' ', text + 31) - text);

    const RunResult sent = runTarvo(work, {"send", s.directory() + "/out.txt", "--bbs", port, "--call", "N0CALL"});
    ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
    ASSERT_NE(sent.out.find("1 delivered"), std::string::npos) << sent.out;
    // The board has no route to CT: the report waits on it, listed by its zip.
    const std::string listed = BoardClient(board.port).run("L 100-");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(listed, match, std::regex("(^|\n)([0-9]+) [^\n]*06111"))) << listed;
    const std::string shown = BoardClient(board.port).run("R " + std::string(match[2]));
    EXPECT_NE(shown.find("Subject     : NTS TRAFFIC TO 06111 \r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" R N0CALL ARL 8 ANYTOWN OH "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\nW1AW \r\n\r\nNEWINGTON CT 06111 \r\nUNKNOWN \r\n" + textLine), std::string::npos)
        << shown;
}

}  // namespace
