// The pickup's pure parts: the zip list, the board's listing and read
// answers, the inbox record and log line, and the decision that stores
// each message once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pickup/board_listing.h"
#include "pickup/board_read.h"
#include "pickup/inbox.h"
#include "pickup/zip_list.h"
#include "picked_up.h"

namespace {

TEST(ZipListTest, ZipsAndPrefixesOnly)
{
    const ParsedZipList list = parseZipList("45000,452*,4501*,45000");
    ASSERT_EQ(list.error.describe(), "");
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].text, "45000");
    EXPECT_FALSE(list.items[0].prefix);
    EXPECT_EQ(list.items[1].text, "452*");
    EXPECT_TRUE(list.items[2].prefix);

    for (const char* wrong : {"", "*", "45*", "4500", "450000", "45000-1234", "4500*1", "45000,", ",45000", "45000 ",
                              "452**", "45000*", "45a00", "45000;K 101", "452?"}) {
        const ParsedZipList parsed = parseZipList(wrong);
        EXPECT_NE(parsed.error.describe(), "") << wrong;
        EXPECT_TRUE(parsed.items.empty()) << wrong;
    }
}

TEST(ZipListTest, ItemsMatchTheirZips)
{
    const ZipItem zip{"45000", false};
    const ZipItem prefix{"452*", true};
    EXPECT_TRUE(zipItemMatches(zip, "45000"));
    EXPECT_FALSE(zipItemMatches(zip, "45001"));
    EXPECT_TRUE(zipItemMatches(prefix, "45202"));
    EXPECT_FALSE(zipItemMatches(prefix, "45302"));
    EXPECT_FALSE(zipItemMatches(prefix, "452"));
    EXPECT_FALSE(zipItemMatches(prefix, "452OH"));
}

TEST(ListingTest, ReadByColumns)
{
    const auto message = parseListingLine("106    T$L     99 43001 @NTSOH  N8CCC  1225/0907 QTC1 ALEXANDRIA OH 43001");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->number, 106);
    EXPECT_EQ(message->type, 'T');
    EXPECT_EQ(message->status, '$');
    EXPECT_EQ(message->size, 99);
    EXPECT_EQ(message->to, "43001");
    EXPECT_EQ(message->route, "NTSOH");
    EXPECT_EQ(message->from, "N8CCC");
    EXPECT_EQ(message->posted, "1225/0907");
    EXPECT_EQ(message->subject, "QTC1 ALEXANDRIA OH 43001");
    EXPECT_TRUE(isTakeableTraffic(*message));

    const auto personal = parseListingLine("103    PNL      3 K8BBB         W1AAA  1225/1047 personal");
    ASSERT_TRUE(personal);
    EXPECT_EQ(personal->route, "");
    EXPECT_FALSE(isTakeableTraffic(*personal));
    const auto noSubject = parseListingLine("1234567T$    9999 45000 @NTSOH  W1AAA  1225/1047");
    ASSERT_TRUE(noSubject);
    EXPECT_EQ(noSubject->number, 1234567);
    EXPECT_EQ(noSubject->subject, "");
}

TEST(ListingTest, StatusDecidesWhatIsTaken)
{
    struct Case {
        const char* typeStatus;
        bool taken;
    };
    for (const Case c : {Case{"T$", true}, Case{"TF", true}, Case{"TH", false}, Case{"TK", false}, Case{"TN", false},
                         Case{"B$", false}, Case{"PN", false}, Case{"P$", false}}) {
        const std::string line = std::string("106    ") + c.typeStatus + "L     99 45000 @NTSOH  N8CCC  1225/0907 QTC1";
        const auto message = parseListingLine(line);
        ASSERT_TRUE(message) << line;
        EXPECT_EQ(isTakeableTraffic(*message), c.taken) << c.typeStatus;
    }
}

TEST(ListingTest, OtherLinesListNothing)
{
    for (const char* line : {"", "Msg#   TSLD  Size To    @Route  From   Date/Time Subject  [LC-choice: *]",
                             "There are no such messages (message choice: *).", "(1) N0BBS BBS (H for help) >",
                             "You have -1 new (unread) message(s).", "106    T$L     99 43001 @NTSOH  N8CCC  12250907 QTC1",
                             "10x    T$L     99 43001 @NTSOH  N8CCC  1225/0907 QTC1",
                             "106    T$L     99 43001 NTSOH   N8CCC  1225/0907 QTC1", "106    T$L     99 43001"})
        EXPECT_FALSE(parseListingLine(line)) << line;
}

std::vector<std::string> readLines(int number, const std::vector<std::string>& body, const std::string& to = "45000@NTSOH   ")
{
    std::vector<std::string> lines{"From        : W1AAA",
                                   "To          : " + to,
                                   "Type/Status : T$",
                                   "Date/Time   : 25-Dec-26 09:07",
                                   "BID (MID)   : " + std::to_string(number) + "_N0BBS",
                                   "Message #   : " + std::to_string(number),
                                   "Subject     : QTC1 ANYTOWN OH 45000 ",
                                   "",
                                   "(This message has been read 1   times so far in this BBS).",
                                   ""};
    lines.insert(lines.end(), body.begin(), body.end());
    const std::vector<std::string> tail{"", "         --- End of message#: " + std::to_string(number) + " from W1AAA to 45000 ---",
                                        "", "", "You have 1 new (unread) message(s).", "", "(1) N0BBS BBS (H for help) >"};
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

int sizeOf(const std::vector<std::string>& body) { return static_cast<int>(bodySize(body, 1)); }

TEST(ReadTest, HeaderAndBodyCutOut)
{
    const std::vector<std::string> body{"7 R N0CALL 2 ANYTOWN OH", "MARY  ", "", "\tTAB X", ""};
    const ReadAnswer answer = cutReadAnswer(readLines(101, body), 101, sizeOf(body));
    ASSERT_EQ(answer.cut, ReadCut::complete) << answer.why;
    const ReadMessage& m = answer.message;
    EXPECT_EQ(m.number, 101);
    EXPECT_EQ(m.from, "W1AAA");
    EXPECT_EQ(m.zip, "45000");
    EXPECT_EQ(m.route, "NTSOH");
    EXPECT_EQ(m.typeStatus, "T$");
    EXPECT_EQ(m.posted, "25-Dec-26 09:07");
    EXPECT_EQ(m.bid, "101_N0BBS");
    EXPECT_EQ(m.subject, "QTC1 ANYTOWN OH 45000 ");
    EXPECT_EQ(m.body, body);

    // The size as counted with two-byte line ends is taken too.
    EXPECT_EQ(cutReadAnswer(readLines(101, body), 101, static_cast<int>(bodySize(body, 2))).cut, ReadCut::complete);
    const ReadAnswer empty = cutReadAnswer(readLines(101, {}), 101, 0);
    ASSERT_EQ(empty.cut, ReadCut::complete);
    EXPECT_TRUE(empty.message.body.empty());
    EXPECT_EQ(cutReadAnswer(readLines(101, {""}), 101, 1).message.body, std::vector<std::string>{""});
}

TEST(ReadTest, ImitatedEndMarkerAndPromptInTheBody)
{
    const std::vector<std::string> body{"A", "", "         --- End of message#: 101 from W1AAA to 45000 ---", "",
                                        "(1) N0BBS BBS (H for help) >", "LAST"};
    const std::vector<std::string> all = readLines(101, body);
    // Up to the imitated prompt the answer is not over.
    const std::size_t imitatedPrompt = 10 + 4;
    EXPECT_EQ(cutReadAnswer(std::span(all).first(imitatedPrompt + 1), 101, sizeOf(body)).cut, ReadCut::incomplete);
    const ReadAnswer answer = cutReadAnswer(all, 101, sizeOf(body));
    ASSERT_EQ(answer.cut, ReadCut::complete);
    EXPECT_EQ(answer.message.body, body);
    // A marker of another message number ends nothing.
    EXPECT_EQ(cutReadAnswer(readLines(102, {"X"}), 102, 2).message.body, std::vector<std::string>{"X"});
}

// fbb counts a line end as one byte: a body whose imitated end would fit
// the size only as counted with two is read on, never cut there.
TEST(ReadTest, SizeCountedExactlyAsTheBoardCounts)
{
    const std::vector<std::string> head{"AAAA", "B"};
    std::vector<std::string> body = head;
    const std::vector<std::string> imitation{"", "         --- End of message#: 101 from W1AAA to 45000 ---", "", "",
                                             "(1) N0BBS BBS (H for help) >"};
    body.insert(body.end(), imitation.begin(), imitation.end());
    body.push_back("TAIL");
    const std::vector<std::string> all = readLines(101, body);
    const int sizeAsTwo = static_cast<int>(bodySize(head, 2));
    const std::size_t upToImitation = 10 + head.size() + imitation.size();
    EXPECT_EQ(cutReadAnswer(std::span(all).first(upToImitation), 101, sizeAsTwo, 0).cut, ReadCut::complete);
    EXPECT_EQ(cutReadAnswer(std::span(all).first(upToImitation), 101, sizeAsTwo, 1).cut, ReadCut::incomplete);
    const ReadAnswer whole = cutReadAnswer(all, 101, sizeOf(body), 1);
    ASSERT_EQ(whole.cut, ReadCut::complete);
    EXPECT_EQ(whole.message.body, body);
}

std::vector<std::string> withTail(std::vector<std::string> lines, const std::vector<std::string>& tail)
{
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

// LinBPQ's read, cut at "[End of Message #n from X]" only where the body
// has the listed size with CR LF ends; a body imitating it is read on.
TEST(ReadTest, LinBpqRead)
{
    ListedMessage listed;
    listed.number = 2;
    listed.route = "NTSOH";
    listed.to = "45000";
    const std::vector<std::string> head{"From: N9EEE", "To: 45000", "Type/Status: TN", "Date/Time: 02-Jan 23:16Z",
                                        "Bid: 2_N0BPQ", "Title: QTC1 ANYTOWN OH 45000", ""};
    const std::vector<std::string> body{"LINE ONE", "", "", "[End of Message #2 from N9EEE]", "de N0BPQ>", "LAST  "};
    const std::vector<std::string> end{"", "", "[End of Message #2 from N9EEE]", "de N0BPQ>"};
    listed.size = static_cast<int>(bodySize(body, 2));
    const std::vector<std::string> all = withTail(withTail(head, body), end);
    EXPECT_EQ(cutBoardRead(std::span(all).first(head.size() + 5), listed, BoardKind::bpq).cut, ReadCut::incomplete);
    const ReadAnswer answer = cutBoardRead(all, listed, BoardKind::bpq);
    ASSERT_EQ(answer.cut, ReadCut::complete) << answer.why;
    EXPECT_EQ(answer.message.body, body);
    EXPECT_EQ(answer.message.bid, "2_N0BPQ");
    EXPECT_EQ(answer.message.route, "NTSOH");
    EXPECT_EQ(answer.message.typeStatus, "TN");
    listed.size -= 1;
    EXPECT_EQ(cutBoardRead(all, listed, BoardKind::bpq).cut, ReadCut::malformed);
    const std::vector<std::string> missing{"Message 2 not found", "de N0BPQ>"};
    EXPECT_EQ(cutBoardRead(missing, listed, BoardKind::bpq).cut, ReadCut::refused);
}

// JNOS's V shows the stored mail: it ends where the listed size says
// (LF ends, the closing empty line included), then the two-line prompt.
TEST(ReadTest, JnosRead)
{
    const std::vector<std::string> mail{"From n9eee@n0jns Sat Jan  2 23:10:53 2027", "Date: Sat, 02 Jan 2027 23:10:53 UTC",
                                        "Message-Id: <n0call7x1224@n0call.bbs>", "From: n9eee@n0jns", "To: 45000@ntsoh",
                                        "Subject: QTC1 ANYTOWN OH 45000", "X-BBS-Msg-Type: T", "",
                                        "LINE ONE", "", "Area: ntsoh Current msg# 1.", "?,A,B,C,R,S,T,U,V,W,X,Z >", "LAST", ""};
    const std::vector<std::string> prompt{"Area: ntsoh Current msg# 1.", "?,A,B,C,R,S,T,U,V,W,X,Z >"};
    ListedMessage listed;
    listed.number = 1;
    listed.to = "45000";
    listed.size = static_cast<int>(bodySize(mail, 1));
    const std::vector<std::string> all = withTail(withTail({"Message #1 "}, mail), prompt);
    EXPECT_EQ(cutBoardRead(std::span(all).first(13), listed, BoardKind::jnos).cut, ReadCut::incomplete);
    const ReadAnswer answer = cutBoardRead(all, listed, BoardKind::jnos);
    ASSERT_EQ(answer.cut, ReadCut::complete) << answer.why;
    EXPECT_EQ(answer.message.body, std::vector<std::string>(mail.begin() + 8, mail.end() - 1));
    EXPECT_EQ(answer.message.bid, "N0CALL7X1224");
    EXPECT_EQ(answer.message.route, "NTSOH");
    EXPECT_EQ(answer.message.from, "N9EEE");
    listed.size -= 2;
    EXPECT_EQ(cutBoardRead(all, listed, BoardKind::jnos).cut, ReadCut::malformed);
    const std::vector<std::string> bad{"Invalid Message number 1", "Area: ntsoh Current msg# 0.", "?,A,Z >"};
    EXPECT_EQ(cutBoardRead(bad, listed, BoardKind::jnos).cut, ReadCut::refused);
}

TEST(ListingTest, LinBpqAndJnosLines)
{
    const auto bpq = parseListingLine("11     02-Jan TN       6 45000  @NTSOH  N9EEE  T23456", BoardKind::bpq);
    ASSERT_TRUE(bpq);
    EXPECT_EQ(bpq->number, 11);
    EXPECT_EQ(bpq->size, 6);
    EXPECT_EQ(bpq->to, "45000");
    EXPECT_EQ(bpq->route, "NTSOH");
    EXPECT_EQ(bpq->from, "N9EEE");
    EXPECT_EQ(bpq->subject, "T23456");
    EXPECT_TRUE(isTakeableTraffic(*bpq, BoardKind::bpq));
    const auto held = parseListingLine("12     02-Jan TH      99 45000  @NTSOHIO N9EEE  X", BoardKind::bpq);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->route, "NTSOHIO");
    EXPECT_FALSE(isTakeableTraffic(*held, BoardKind::bpq));
    const auto jnos = parseListingLine("> N   1 45000@ntsoh   n9eee    Jan  2  452 QTC1 ANYTOWN OH 45000   ", BoardKind::jnos);
    ASSERT_TRUE(jnos);
    EXPECT_EQ(jnos->number, 1);
    EXPECT_EQ(jnos->size, 452);
    EXPECT_EQ(jnos->to, "45000");
    EXPECT_EQ(jnos->route, "ntsoh");
    EXPECT_TRUE(isTakeableTraffic(*jnos, BoardKind::jnos));
    for (const char* other : {"St.  #  TO            FROM     DATE   SIZE SUBJECT", "3 messages  -  3 new", "de N0BPQ>",
                              "No New Messages"}) {
        EXPECT_FALSE(parseListingLine(other, BoardKind::bpq)) << other;
        EXPECT_FALSE(parseListingLine(other, BoardKind::jnos)) << other;
    }
}

TEST(ReadTest, AnswersThatAreNotTheMessage)
{
    const std::vector<std::string> error{"*** Error : Message #107 does not exist.", "", "(1) N0BBS BBS (H for help) >"};
    const ReadAnswer refused = cutReadAnswer(error, 107, 10);
    EXPECT_EQ(refused.cut, ReadCut::refused);
    EXPECT_EQ(refused.why, "*** Error : Message #107 does not exist.");
    EXPECT_EQ(cutReadAnswer(readLines(101, {"X"}), 102, 2).cut, ReadCut::malformed);
    EXPECT_EQ(cutReadAnswer(readLines(101, {"X"}, "45000"), 101, 2).cut, ReadCut::malformed);
    EXPECT_EQ(cutReadAnswer(std::vector<std::string>{"What?", "(1) N0BBS BBS (H for help) >"}, 101, 2).cut, ReadCut::malformed);
    // A subject ending as a prompt does ends nothing.
    std::vector<std::string> subject = readLines(101, {"X"});
    subject[6] = "Subject     : QTC 1 >";
    EXPECT_EQ(cutReadAnswer(std::span(subject).first(7), 101, 2).cut, ReadCut::incomplete);
    EXPECT_EQ(cutReadAnswer(subject, 101, 2).message.subject, "QTC 1 >");
    // Before the prompt, or with a size the body does not have, the answer goes on.
    std::vector<std::string> unfinished = readLines(101, {"X"});
    unfinished.pop_back();
    EXPECT_EQ(cutReadAnswer(unfinished, 101, 2).cut, ReadCut::incomplete);
    EXPECT_EQ(cutReadAnswer(readLines(101, {"X"}), 101, 5).cut, ReadCut::incomplete);
}

TEST(InboxTest, RecordOfAMessageFile)
{
    const ReadMessage m = pickedUpMessage({"7 R N0CALL 2 ANYTOWN OH", "", "HELLO  "});
    const std::string record = inboxRecord(m);
    EXPECT_EQ(record, "ST 45000 @ NTSOH $101_N0BBS\r\nQTC1 ANYTOWN OH 45000 \r\n7 R N0CALL 2 ANYTOWN OH\r\n\r\nHELLO  \r\n/EX\r\n");
    EXPECT_EQ(inboxRecordProblem(m, record), "");
    ReadMessage longRoute = m;
    longRoute.route = "NTSOH.OH.USA.NOAM";
    EXPECT_EQ(inboxRecordProblem(longRoute, inboxRecord(longRoute)), "");
}

TEST(InboxTest, WhatTheRecordCannotHoldIsRefused)
{
    const std::vector<std::vector<std::string>> bodies{{"A", "/EX", "K 101"}, {"/ab"}, {"ST 45000 @ NTSOH", "X"}};
    for (const auto& body : bodies) EXPECT_NE(inboxRecordProblem(pickedUpMessage(body), inboxRecord(pickedUpMessage(body))), "") << body[0];
    ReadMessage blankRoute = pickedUpMessage({"X"});
    blankRoute.route = "NTSOH K 101";
    EXPECT_NE(inboxRecordProblem(blankRoute, inboxRecord(blankRoute)), "");
    ReadMessage blankBid = pickedUpMessage({"X"}, "101 N0BBS");
    EXPECT_NE(inboxRecordProblem(blankBid, inboxRecord(blankBid)), "");
}

TEST(InboxTest, EachMessageStoredOnce)
{
    const ReadMessage m = pickedUpMessage({"HELLO"});
    const std::string other = "ST 45202 @ NTSOH $102_N0BBS\r\nS\r\nX\r\n/EX\r\n";
    EXPECT_EQ(decideTake("", m.bid, inboxBody(m)), TakeDecision::store);
    EXPECT_EQ(decideTake(other, m.bid, inboxBody(m)), TakeDecision::store);
    EXPECT_EQ(decideTake(other + inboxRecord(m) + "B\r\n", m.bid, inboxBody(m)), TakeDecision::killOnly);
    // The same id with another text: a second message, stored beside it.
    const ReadMessage reused = pickedUpMessage({"GOODBYE"});
    EXPECT_EQ(decideTake(inboxRecord(m), reused.bid, inboxBody(reused)), TakeDecision::storeConflict);
    EXPECT_EQ(decideTake(inboxRecord(m) + inboxRecord(reused), reused.bid, inboxBody(reused)), TakeDecision::killOnly);
}

TEST(InboxTest, LogLineFieldsCannotSplitIt)
{
    ReadMessage m = pickedUpMessage({"X"});
    m.from = "W1\tAAA";
    m.posted = "25-Dec-26\x1b[2J";
    const std::string line = inboxLogLine({"2026-12-25T09:07:41Z", "127.0.0.1:6300", 99}, m);
    EXPECT_EQ(line, "2026-12-25T09:07:41Z\t127.0.0.1:6300\t101\t101_N0BBS\tW1\\x09AAA\t45000\tNTSOH\t25-Dec-26\\x1B[2J\t99\n");
    EXPECT_EQ(inboxLogPathOf("dir/INBOX.TXT"), "dir/INBOX.TXT.log");
    EXPECT_TRUE(logHoldsLine("x\n" + line, m));
    ReadMessage other = m;
    other.number = 10;
    EXPECT_FALSE(logHoldsLine(line, other));
    other = m;
    other.bid = "101_N0";
    EXPECT_FALSE(logHoldsLine(line, other));
}

}  // namespace
