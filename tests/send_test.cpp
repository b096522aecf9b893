// The sender's pure parts: what the board's lines are, the dialogue as a
// table of answers, the lines sent for a record with its bulletin id, and
// the plan of what moves from the message file to its archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board/board_login.h"
#include "board/board_session.h"
#include "reading/message_reader.h"
#include "reading/message_rules.h"
#include "send/board_dialogue.h"
#include "send/outbox.h"
#include "send/outgoing.h"
#include "send/send_command.h"
#include "send/send_options.h"
#include "send/send_plan.h"
#include "send/send_session.h"
#include "send_records.h"

namespace {

// The plan of a whole file read at once, record after record: what the
// plan made in pieces beside the check must give.
std::vector<OutgoingRecord> planOutgoing(const MessageFileView& file, std::string_view fileBytes,
                                         const std::vector<Finding>& findings)
{
    std::vector<std::string> firstErrors(file.records.size());
    for (const Finding& finding : findings)
        if (finding.record != noRecord && finding.severity == Severity::error && firstErrors[finding.record].empty())
            firstErrors[finding.record] = heldBackWhy(finding);
    std::vector<OutgoingRecord> outgoing;
    for (std::size_t i = 0; i < file.records.size(); ++i)
        outgoing.push_back(outgoingRecord(file.records[i], fileBytes, std::move(firstErrors[i])));
    return outgoing;
}

using K = BoardLineKind;
using A = DialogueAction;
using P = DialoguePhase;

TEST(BoardLineTest, RealAnswersOfBothBoards)
{
    struct Case {
        const char* line;
        BoardLineKind kind;
        int number;
        const char* bid;
    };
    const Case cases[] = {
        {"Callsign : ", K::callQuestion, 0, ""},
        {"login:", K::callQuestion, 0, ""},
        {"Password : ", K::passwordQuestion, 0, ""},
        {"(1) N0BBS BBS (H for help) >", K::prompt, 0, ""},
        {"de N0BBS>", K::prompt, 0, ""},
        {"Enter the title for this message to 45000 : ", K::titleQuestion, 0, ""},
        {"Enter Title (only):", K::titleQuestion, 0, ""},
        {"Enter the text for this message, end with Ctrl-Z or /EX on a blank line) : ", K::textQuestion, 0, ""},
        {"Enter Message Text (end with /ex or ctrl/z)", K::textQuestion, 0, ""},
        {"Message # 102 is sent @ N0HUB    Bid: 102_N0BBS  Size: 56 bytes", K::confirmation, 102, "102_N0BBS"},
        // The board's display fault puts stray text before the Bid.
        {"Message # 108 is sent @ /ex morN0HUB N0HUB    Bid: ID45B  Size: 2 bytes", K::confirmation, 108, "ID45B"},
        {"Message # 109 is sent @ /EX", K::confirmation, 109, ""},
        {"  Bid: N0CALL9X01  Size: 36 bytes", K::confirmation, 0, "N0CALL9X01"},
        {"We have no forwarding route for 10001. SYSOP will be advised.", K::noRoute, 0, ""},
        {"Message for 45000 has been cancelled (message has no title).", K::duplicateId, 0, ""},
        {"Your message was cancelled: N0CALL may not send traffic here.", K::cancelled, 0, ""},
        {"Message for 45000 has been cancelled (message has no title). Sorry", K::cancelled, 0, ""},
        {"WP has no routing to N1XYZ. Press ENTER to abort and re-address.", K::abortOffer, 0, ""},
        {"*** Error : The field 45000-1234 is too long.", K::error, 0, ""},
        {"*** Error : [NTS] is not a valid command.", K::error, 0, ""},
        {"Invalid callsign", K::loginRejected, 0, ""},
        {"Wrong password, good bye", K::loginRejected, 0, ""},
        {"Mail for invalid addresses is refused.", K::other, 0, ""},
        {"   ", K::blank, 0, ""},
        {"Hello ???, you are now on channel 1.", K::other, 0, ""},
        {"Message # is sent", K::other, 0, ""},
    };
    for (const Case& c : cases) {
        const BoardLine line = classifyBoardLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        EXPECT_EQ(line.messageNumber, c.number) << c.line;
        EXPECT_EQ(line.bid, c.bid) << c.line;
    }
}

// Each board's own words, read with its dialect; the sizes its
// confirmation shows.
TEST(BoardLineTest, EachBoardsOwnWords)
{
    using B = BoardKind;
    struct Case {
        BoardKind board;
        const char* line;
        BoardLineKind kind;
        const char* bid;
        long size;
    };
    const Case cases[] = {
        {B::bpq, "Message: 2 Bid:  N0CALL7X1224 Size: 99", K::confirmation, "N0CALL7X1224", 99},
        {B::fbb, "Message # 102 is sent @ N0HUB    Bid: 102_N0BBS  Size: 56 bytes", K::confirmation, "102_N0BBS", 56},
        {B::bpq, "*** Error- Duplicate BID", K::duplicateId, "", -1},
        {B::generic, "*** Error- Duplicate BID", K::error, "", -1},
        {B::bpq, "*** Error: Invalid Format", K::error, "", -1},
        {B::jnos, "Subject:", K::titleQuestion, "", -1},
        {B::jnos, "Enter message.  End with /EX or ^Z in first column (^A aborts):", K::textQuestion, "", -1},
        {B::jnos, "Send(N=no)?", K::sendQuery, "", -1},
        {B::jnos, "\b\b\b           \b\b\bMsg queued", K::queued, "", -1},
        {B::jnos, "Already have n0call7x1224", K::duplicateId, "n0call7x1224", -1},
        {B::jnos, "Already have two words", K::other, "", -1},
        {B::jnos, "?,A,B,C,CONV,D,E,F,H,I,IH,IP,J,K,L,M,N,NR,O,P,PI,R,S,T,U,V,W,X,Z >", K::prompt, "", -1},
        {B::generic, "user:", K::callQuestion, "", -1},
        {B::generic, "password:", K::passwordQuestion, "", -1},
        {B::generic, "Please enter your Name", K::nameQuestion, "", -1},
        // fbb's advice to new users is no question.
        {B::generic, "Please enter your name, like this          : N (your first name).", K::other, "", -1},
        {B::generic, "Login incorrect", K::loginRejected, "", -1},
        {B::generic, "Unregistered callsign \"N0XYZ\" ! For registration send message to SYSOP.", K::loginRejected, "", -1},
    };
    for (const Case& c : cases) {
        const BoardLine line = classifyBoardLine(c.line, c.board);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        EXPECT_EQ(line.bid, c.bid) << c.line;
        if (c.kind == K::confirmation) {
            EXPECT_EQ(line.size, c.size) << c.line;
        }
    }
    EXPECT_EQ(boardKindIn("[BPQ-6.0.25.23-B2FWIHJM$]"), BoardKind::bpq);
    EXPECT_EQ(boardKindIn("[FBB-7.0.11-AB1FHMRX$]"), BoardKind::fbb);
    EXPECT_EQ(boardKindIn("JNOS (n0jns)"), BoardKind::jnos);
    EXPECT_EQ(boardKindIn("Welcome to the JNOS fan club"), std::nullopt);
    EXPECT_EQ(boardKindNamed("BPQ"), BoardKind::bpq);
    EXPECT_EQ(boardKindNamed("generic"), std::nullopt);
}

DialogueState inPhase(DialoguePhase phase)
{
    DialogueState state;
    state.phase = phase;
    state.bid = "N0CALL9X01";
    state.zip = "45000";
    return state;
}

using LP = LoginPhase;
using LA = LoginAction;

TEST(BoardLoginTest, EachAnswerInEachPhase)
{
    struct Case {
        LoginPhase phase;
        const char* line;
        LoginAction action;
        LoginPhase next;
    };
    const Case cases[] = {
        {LP::login, "N0BBS BBS. TELNET Access", LA::wait, LP::login},
        {LP::login, "Callsign : ", LA::sendCall, LP::loggingIn},
        {LP::login, "N0BBS>", LA::atPrompt, LP::ready},  // a radio path that knows the call already
        {LP::loggingIn, "Hello ???, you are now on channel 1.", LA::wait, LP::loggingIn},
        {LP::loggingIn, "Password :", LA::sendPassword, LP::loggingIn},
        {LP::loggingIn, "Callsign : ", LA::loginRefused, LP::loggingIn},
        {LP::loggingIn, "Access denied", LA::loginRefused, LP::loggingIn},
        {LP::loggingIn, "(1) N0BBS BBS (H for help) >", LA::atPrompt, LP::ready},
    };
    for (const Case& c : cases) {
        const LoginStep step = answerLoginLine(LoginState{c.phase}, c.line);
        EXPECT_EQ(step.action, c.action) << c.line;
        EXPECT_EQ(step.next.phase, c.next) << c.line;
    }
}

// A new user's name question: its '>' asks for the name, not for commands.
TEST(BoardLoginTest, NewUsersNameQuestion)
{
    const LoginStep asked = answerLoginLine(LoginState{LP::loggingIn, true}, "Please enter your Name");
    EXPECT_EQ(asked.action, LA::wait);
    const LoginStep name = answerLoginLine(asked.next, ">");
    EXPECT_EQ(name.action, LA::sendName);
    EXPECT_EQ(answerLoginLine(name.next, "de N0BPQ>").action, LA::atPrompt);
}

TEST(BoardLoginTest, PasswordAskedTwiceIsARefusal)
{
    const LoginStep first = answerLoginLine(LoginState{LP::loggingIn}, "Password :");
    EXPECT_EQ(first.action, LA::sendPassword);
    EXPECT_EQ(answerLoginLine(first.next, "Password :").action, LA::loginRefused);
}

TEST(BoardLoginTest, PartialLineOnlyMovesOnWhenAwaited)
{
    EXPECT_EQ(answerLoginLine(LoginState{}, "Callsign : ", false).action, LA::sendCall);
    const LoginStep cut = answerLoginLine(LoginState{}, "Callsi", false);
    EXPECT_FALSE(cut.usedLine);
    EXPECT_EQ(cut.action, LA::wait);
}

TEST(BoardDialogueTest, EachAnswerInEachPhase)
{
    struct Case {
        DialoguePhase phase;
        const char* line;
        DialogueAction action;
        DialoguePhase next;
        int number = 0;
        bool outOfStep = false;
    };
    const Case cases[] = {
        {P::ready, "stray text", A::wait, P::ready},
        {P::sendLineSent, "We have no forwarding route for 10001. SYSOP will be advised.", A::wait, P::sendLineSent},
        {P::sendLineSent, "", A::wait, P::sendLineSent},
        {P::sendLineSent, "Enter the title for this message to 45000 : ", A::sendSubject, P::subjectSent},
        {P::sendLineSent, "Message for 45000 has been cancelled (message has no title).", A::alreadyHeld, P::afterRecord},
        {P::sendLineSent, "Message for 45202 has been cancelled (message has no title).", A::refused, P::afterRecord},
        {P::sendLineSent, "Your message was cancelled: N0CALL may not send traffic here.", A::refused, P::afterRecord},
        {P::sendLineSent, "*** Error : The 'To' field is missing.", A::refused, P::afterRecord},
        {P::sendLineSent, "(1) N0BBS BBS (H for help) >", A::refused, P::afterRecord, 0, true},
        {P::sendLineSent, "Message # 77 is sent @ N0HUB    Bid: N0CALL9X01  Size: 9 bytes", A::refused, P::afterRecord, 0, true},
        {P::sendLineSent, "Something new", A::refused, P::afterRecord},
        {P::sendLineSent, "Enter the text for this message : ", A::refused, P::afterRecord},
        {P::subjectSent, "Enter the text for this message, end with Ctrl-Z or /EX on a blank line) : ", A::sendBody,
         P::bodySent},
        {P::subjectSent, "Message for 45000 has been cancelled.", A::refused, P::afterRecord},
        {P::subjectSent, "(1) N0BBS BBS (H for help) >", A::refused, P::afterRecord, 0, true},
        {P::subjectSent, "Enter the title for this message to 45000 : ", A::refused, P::afterRecord},
        {P::bodySent, "Message # 102 is sent @ N0HUB    Bid: N0CALL9X01  Size: 56 bytes", A::delivered, P::afterRecord, 102},
        {P::bodySent, "Message # 109 is sent @ /EX", A::delivered, P::afterRecord, 109},
        {P::bodySent, "Message # 77 is sent @ N0HUB    Bid: SOMEONEELSE1  Size: 9 bytes", A::unconfirmed, P::afterRecord, 0,
         true},
        {P::bodySent, "  Bid: N0CALL9X01  Size: 36 bytes", A::delivered, P::afterRecord},
        {P::bodySent, "  Bid: n0call9x01  Size: 36 bytes", A::delivered, P::afterRecord},
        {P::bodySent, "  Bid: OTHER1  Size: 36 bytes", A::unconfirmed, P::afterRecord, 0, true},
        {P::bodySent, "*** Error : disk full", A::unconfirmed, P::afterRecord},
        {P::bodySent, "(1) N0BBS BBS (H for help) >", A::unconfirmed, P::ready},
        {P::afterRecord, "Message # 102 is sent @ /EX", A::wait, P::afterRecord},
        {P::afterRecord, "(1) N0BBS BBS (H for help) >", A::atPrompt, P::ready},
        {P::afterRecord, "Enter the title for this message to N1XYZ : ", A::sendAbortLine, P::afterRecord},
        {P::afterRecord, "WP has no routing to N1XYZ. Press ENTER to abort and re-address.", A::sendAbortLine, P::afterRecord},
        {P::afterRecord, "Enter the text for this message, end with Ctrl-Z or /EX on a blank line) : ", A::sendAbortText,
         P::afterRecord},
        {P::loggingOff, "Bye, ???, and welcome back.", A::wait, P::loggingOff},
    };
    for (const Case& c : cases) {
        const DialogueStep step = answerBoardLine(inPhase(c.phase), c.line);
        EXPECT_EQ(step.action, c.action) << c.line;
        EXPECT_EQ(step.next.phase, c.next) << c.line;
        EXPECT_EQ(step.messageNumber, c.number) << c.line;
        EXPECT_EQ(step.outOfStep, c.outOfStep) << c.line;
    }
}

// The dialects' own turns: a size other than the text sent, LinBPQ's and
// JNOS's duplicate answers, JNOS's one-byte question and queued answer,
// and a text LinBPQ asks for that nothing abandons.
TEST(BoardDialogueTest, EachBoardsOwnTurns)
{
    struct Case {
        BoardKind board;
        DialoguePhase phase;
        const char* line;
        DialogueAction action;
        long expectedSize = -1;
    };
    using B = BoardKind;
    const Case cases[] = {
        {B::bpq, P::bodySent, "Message: 2 Bid:  N0CALL9X01 Size: 99", A::delivered, 99},
        {B::bpq, P::bodySent, "Message: 2 Bid:  N0CALL9X01 Size: 98", A::storedAltered, 99},
        {B::fbb, P::bodySent, "Message # 102 is sent @ N0HUB    Bid: N0CALL9X01  Size: 55 bytes", A::storedAltered, 56},
        {B::bpq, P::bodySent, "@BBS specified, but no forwarding info is available - msg may not be delivered", A::wait},
        {B::bpq, P::sendLineSent, "*** Error- Duplicate BID", A::alreadyHeld},
        {B::jnos, P::sendLineSent, "Already have N0CALL9X01", A::alreadyHeld},
        {B::jnos, P::sendLineSent, "Already have n0call9x02", A::refused},
        {B::jnos, P::sendLineSent, "Bad user or hostname, please mail 'sysop' for help", A::refused},
        {B::jnos, P::bodySent, "Send(N=no)?", A::sendQueryAnswer},
        {B::jnos, P::bodySent, "Msg queued", A::queued},
        {B::bpq, P::afterRecord, "Enter Message Text (end with /ex or ctrl/z)", A::dropLink},
        {B::jnos, P::afterRecord, "Enter message.  End with /EX or ^Z in first column (^A aborts):", A::sendAbortText},
    };
    for (const Case& c : cases) {
        DialogueState state = inPhase(c.phase);
        state.board = c.board;
        state.expectedSize = c.expectedSize;
        EXPECT_EQ(answerBoardLine(state, c.line).action, c.action) << c.line;
    }
    DialogueState asked = inPhase(P::bodySent);
    asked.board = B::jnos;
    const DialogueStep answered = answerBoardLine(asked, "Send(N=no)?", false);
    EXPECT_EQ(answered.action, A::sendQueryAnswer);
    EXPECT_TRUE(answerBoardLine(answered.next, "Send(N=no)?").outOfStep);
}

TEST(BoardDialogueTest, PartialLineOnlyMovesOnWhenAwaited)
{
    struct Case {
        DialoguePhase phase;
        const char* partial;
        bool used;
        DialogueAction action;
    };
    const Case cases[] = {
        {P::sendLineSent, "Enter Title (only):", true, A::sendSubject},
        {P::sendLineSent, "Enter the title for this mess", false, A::wait},  // cut inside the question
        {P::subjectSent, "Enter the text for this message, end with", false, A::wait},
        {P::sendLineSent, "*** Err", false, A::wait},       // never refuses on half a line
        {P::bodySent, "  Bid:", false, A::wait},            // never confirms on half a line
        {P::bodySent, "(1) N0BBS BBS (H for help) >", false, A::wait},
        {P::afterRecord, "(1) N0BBS BBS (H for help) >", true, A::atPrompt},
    };
    for (const Case& c : cases) {
        const DialogueStep step = answerBoardLine(inPhase(c.phase), c.partial, false);
        EXPECT_EQ(step.usedLine, c.used) << c.partial;
        EXPECT_EQ(step.action, c.action) << c.partial;
    }
}

// After a refusal the board is brought back to its prompt with one empty
// line and one "/AB" at most, however often it asks.
TEST(BoardDialogueTest, AbortLinesAreSentOnce)
{
    DialogueState state = inPhase(P::sendLineSent);
    DialogueStep step = answerBoardLine(state, "WP has no routing to N1XYZ. Press ENTER to abort and re-address.");
    EXPECT_EQ(step.action, A::refused);
    EXPECT_TRUE(step.next.abortPending);
    step.next.abortPending = false;
    step.next.abortSent = true;  // the session sends the empty line
    step = answerBoardLine(step.next, "Enter the title for this message to N1XYZ : ");
    EXPECT_EQ(step.action, A::wait);
    step = answerBoardLine(step.next, "Enter the text for this message : ");
    EXPECT_EQ(step.action, A::sendAbortText);
    EXPECT_EQ(answerBoardLine(step.next, "Enter the text for this message : ").action, A::wait);
    // The board's words for an empty title after the abort are no proof of anything.
    EXPECT_EQ(answerBoardLine(step.next, "Message for 45000 has been cancelled (message has no title).").action, A::wait);
}

// A whole session as the real board answers, fed line by line.
TEST(BoardDialogueTest, SessionWithTheRealBoardsWords)
{
    struct Turn {
        const char* line;
        DialogueAction action;
    };
    struct LoginTurn {
        const char* line;
        LoginAction action;
    };
    const LoginTurn login[] = {
        {"", LA::wait},
        {"N0BBS BBS. TELNET Access", LA::wait},
        {"Callsign : ", LA::sendCall},
        {"[FBB-7.0.11-AB1FHMRX$]", LA::wait},
        {"Please enter your name, like this          : N (your first name).", LA::wait},
        {"(1) N0BBS BBS (H for help) >", LA::atPrompt},
    };
    LoginState loginState;
    for (const LoginTurn& turn : login) {
        const LoginStep step = answerLoginLine(loginState, turn.line);
        EXPECT_EQ(step.action, turn.action) << turn.line;
        loginState = step.next;
    }
    DialogueState state;
    const Turn record[] = {
        {"We have no forwarding route for 10001. SYSOP will be advised.", A::wait},
        {"Enter the title for this message to 10001 : ", A::sendSubject},
        {"Enter the text for this message, end with Ctrl-Z or /EX on a blank line) : ", A::sendBody},
        {"  Bid: N0CALL9X01  Size: 36 bytes", A::delivered},
        {"(1) N0BBS BBS (H for help) >", A::atPrompt},
    };
    state = startRecord(state, "N0CALL9X01");
    for (const Turn& turn : record) {
        const DialogueStep step = answerBoardLine(state, turn.line);
        EXPECT_EQ(step.action, turn.action) << turn.line;
        state = step.next;
    }
    EXPECT_TRUE(state.noRoute);
    EXPECT_EQ(state.phase, P::ready);
    EXPECT_FALSE(startRecord(state, "X").noRoute);
}

struct Planned {
    std::string bytes;
    MessageFileView view;
    std::vector<OutgoingRecord> records;
    explicit Planned(std::string fileBytes) : bytes(std::move(fileBytes))
    {
        view = readMessageFile(std::string_view(bytes));
        records = planOutgoing(view, bytes, checkMessageFile(view));
    }
};

TEST(OutgoingTest, LinesOfARecordAndItsId)
{
    const Planned file(radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE") + "B\r\n");
    ASSERT_EQ(file.records.size(), 1u);
    const OutgoingRecord& record = file.records[0];
    ASSERT_FALSE(record.heldBack) << record.heldBackWhy;
    EXPECT_EQ(record.bid.size(), maxBidLength);
    EXPECT_EQ(record.bid.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << record.bid;
    EXPECT_TRUE(isValidBid(record.bid)) << record.bid;
    EXPECT_EQ(record.sendLine, "ST 45000 @ NTSOH $" + record.bid);
    EXPECT_EQ(record.subject, "NTS TRAFFIC TO 45000 ");
    ASSERT_EQ(record.body.size(), 7u);
    EXPECT_EQ(record.body.front(), "7 R N0CALL  4 ANYTOWN OH 0905z/920314");
    EXPECT_EQ(record.body.back(), "BOB ");
    EXPECT_EQ(record.endLine, "/EX");
    EXPECT_EQ(record.number, "7");
    EXPECT_EQ(record.zip, "45000");
    EXPECT_EQ(record.state, "OH");
    EXPECT_EQ(record.bytes, radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE"));
}

TEST(OutgoingTest, IdIsStableAndDiffersBetweenRecords)
{
    std::set<std::string> ids;
    for (int number = 1; number <= 200; ++number) {
        const std::string bytes = radiogram(number, "45000", "OH", "HAPPY BIRTHDAY");
        const Planned once(bytes);
        const Planned again("K 12\r\n" + bytes);  // elsewhere in another file
        ASSERT_EQ(once.records.size(), 1u);
        EXPECT_EQ(once.records[0].bid, again.records[0].bid);
        ids.insert(once.records[0].bid);
    }
    EXPECT_EQ(ids.size(), 200u);
}

// A personal message has no station of origin: its id is made of its
// bytes alone, not of a word of its text.
TEST(OutgoingTest, IdOfAPersonalMessageComesFromItsBytes)
{
    const Planned file("SP W1AW @ W1AW\r\nHello\r\nSee you at 8 on Sunday\r\n73 Bob\r\n/EX\r\n"
                       "SP W1AW @ W1AW\r\nHello\r\nSee you at 9 on Monday\r\n73 Bob\r\n/EX\r\n");
    ASSERT_EQ(file.records.size(), 2u);
    for (const OutgoingRecord& record : file.records) {
        ASSERT_FALSE(record.heldBack) << record.heldBackWhy;
        EXPECT_EQ(record.bid.size(), 12u) << record.bid;
        EXPECT_EQ(record.bid.find("SEE"), std::string::npos) << record.bid;
        EXPECT_EQ(record.number, "");
    }
    EXPECT_NE(file.records[0].bid, file.records[1].bid);
}

TEST(OutgoingTest, IdOfTheSendLineIsKept)
{
    std::string bytes = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY");
    bytes.replace(0, bytes.find('\r'), "ST 45000 @ NTSOH $MYID_7");
    const Planned file(bytes);
    ASSERT_FALSE(file.records[0].heldBack) << file.records[0].heldBackWhy;
    EXPECT_EQ(file.records[0].bid, "MYID_7");
    EXPECT_EQ(file.records[0].sendLine, "ST 45000 @ NTSOH $MYID_7");
}

// A record the board stored altered gets a new id on its send line,
// which the next plan of the file sends, the rest of it unchanged.
TEST(OutgoingTest, NewIdAfterAnAlteredCopy)
{
    const std::pair<const char*, const char*> ids[] = {
        {"OO2Z5X1XE55H", "OO2Z5X1XE5-1"}, {"OO2Z5X1XE5-1", "OO2Z5X1XE5-2"}, {"MYID-9", "MYID-1"}, {"A", "A-1"}};
    for (const auto& [bid, next] : ids) {
        EXPECT_EQ(alteredBid(bid), next) << bid;
        EXPECT_TRUE(isValidBid(alteredBid(bid))) << bid;
    }
    for (const std::string& sendLine : {std::string("ST 45000 @ NTSOH"), std::string("ST 45000 @ NTSOH $MYID_7")}) {
        std::string bytes = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY");
        bytes.replace(0, bytes.find('\r'), sendLine);
        const Planned file(bytes);
        const OutgoingRecord& record = file.records[0];
        const std::string renamed = recordWithBid(record, alteredBid(record.bid));
        const Planned again(renamed);
        EXPECT_EQ(again.records[0].bid, alteredBid(record.bid)) << renamed;
        EXPECT_EQ(renamed.substr(renamed.find('\n')), bytes.substr(bytes.find('\n')));
        const OutboxPlan plan = planOutbox("K 1\r\n" + bytes, {}, "", {{bytes, renamed}});
        EXPECT_EQ(plan.remaining, "K 1\r\n" + renamed);
    }
}

TEST(OutgoingTest, HeldBackRecords)
{
    const std::string good = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY");
    auto withLine = [&](std::size_t index, const std::string& text) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t end; (end = good.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(good.substr(at, end - at));
        lines[index] = text;
        return recordLines(lines);
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"empty zip", withLine(0, "ST  @ NTSOH "), "zip is empty"},
        {"ZIP+4", withLine(0, "ST 45000-1234 @ NTSOH "), "not 5 digits"},
        {"a line the board would end the message on", withLine(8, "/EXIT"), "begins"},
        {"a wrong check", withLine(2, "7 R N0CALL  9 ANYTOWN OH 0905z/920314"), "check 9"},
        {"an id the board cannot hold", withLine(0, "ST 45000 @ NTSOH $MUCH_TOO_LONG_ID"), "bulletin id"},
        {"no end line", good.substr(0, good.size() - 5), "no /EX"},
    };
    for (const Case& c : cases) {
        const Planned file(c.bytes);
        ASSERT_EQ(file.records.size(), 1u) << c.what;
        EXPECT_TRUE(file.records[0].heldBack) << c.what;
        EXPECT_NE(file.records[0].heldBackWhy.find(c.why), std::string::npos) << c.what << ": " << file.records[0].heldBackWhy;
    }
}

// The sender's own guard holds even where the check would not look.
TEST(OutgoingTest, ControlByteHoldsBackWithoutFindings)
{
    const std::string bytes = radiogram(7, "45000", "OH", "HAPPY \x1b[2J BIRTHDAY");
    const MessageFileView view = readMessageFile(std::string_view(bytes));
    const std::vector<OutgoingRecord> records = planOutgoing(view, bytes, {});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].heldBack);
    EXPECT_NE(records[0].heldBackWhy.find("control byte"), std::string::npos);
}

// The ids today's records carry on the boards: a resend of the same bytes
// must derive the same id.
TEST(OutgoingTest, DerivedIdsStayWhatTheyWere)
{
    const std::pair<std::string, const char*> known[] = {
        {radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE"), "SNYHOUT8OPID"},
        {radiogram(123, "10001", "NY", "ARRIVED SAFELY", "NEW YORK"), "TCJMNO7KEKHD"},
        {"SP W1AW @ W1AW\r\nHello\r\nSee you at 8 on Sunday\r\n73 Bob\r\n/EX\r\n", "77N7O6ZIWA4A"},
    };
    std::string inARow;
    for (const auto& [bytes, bid] : known) {
        const Planned file(bytes);
        ASSERT_EQ(file.records.size(), 1u);
        EXPECT_EQ(file.records[0].bid, bid) << bytes;
        inARow += bytes;
    }
    // Planned in pieces, where the ids of four records of different
    // lengths are derived side by side and the rest one at a time.
    inARow += inARow + known[0].first;
    const std::vector<OutgoingRecord> records = planFileRecords(inARow);
    ASSERT_EQ(records.size(), 7u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].bid, known[i % 3].second) << i;
        EXPECT_TRUE(records[i].sendLine.ends_with(" $" + records[i].bid)) << records[i].sendLine;
    }
}

// A file of records that are sent, held back by the check and held back
// by the sender's own guards, between lines outside the records.
std::string fileOfMixedRecords()
{
    std::string bytes = "K 12\r\n";
    for (int number = 1; number <= 120; ++number) {
        std::string record = radiogram(number, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
        if (number % 7 == 0) record.replace(record.find(" R N0CALL  4 "), 13, " R N0CALL  9 ");  // a wrong check
        if (number % 11 == 0) record.replace(0, record.find('\r'), "ST 45000 @ NTSOH $ID_TOO_LONG_" + std::to_string(number));
        if (number % 13 == 0) record.replace(0, record.find('\r'), "ST 45000 @ NTSOH $ID" + std::to_string(number));
        bytes += record;
        if (number % 17 == 0) bytes += "L\r\n\r\n";
    }
    return bytes + "SP W1AW @ W1AW\r\nHello\r\n73 Bob\r\n/EX\r\nB\r\n";
}

std::string fieldsOf(const OutgoingRecord& r)
{
    std::string text;
    for (const std::string_view field : {r.number, r.zip, r.state, std::string_view(r.bid), std::string_view(r.sendLine),
                                         r.subject, r.endLine, r.bytes, std::string_view(r.heldBackWhy)})
        text.append(field).append("|");
    for (const std::string_view line : r.body) text.append(line).append("/");
    return text + (r.heldBack ? "held" : "");
}

// Planned a piece at a time on several threads, each record is planned as
// the whole file read at once plans it, however the file is cut.
TEST(PlanBesideCheckTest, PiecesPlanAsTheWholeFile)
{
    const std::string bytes = fileOfMixedRecords();
    const MessageFileView view = readMessageFile(std::string_view(bytes));
    const std::vector<OutgoingRecord> whole = planOutgoing(view, bytes, checkMessageFile(view));
    ASSERT_EQ(whole.size(), 121u);
    const auto held = std::count_if(whole.begin(), whole.end(), [](const OutgoingRecord& r) { return r.heldBack; });
    EXPECT_EQ(held, 17 + 10 - 1);
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{700}, std::size_t{5000}, defaultPlanPieceSize}) {
        const std::vector<OutgoingRecord> pieces = planFileRecords(bytes, pieceSize);
        ASSERT_EQ(pieces.size(), whole.size()) << pieceSize;
        for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(fieldsOf(pieces[i]), fieldsOf(whole[i])) << pieceSize;
    }
}

std::string dryRunOf(std::string_view bytes, bool quiet, std::size_t pieceSize, DryRunTally& tally)
{
    std::FILE* out = std::tmpfile();
    tally = printDryRunPlan(bytes, quiet, out, pieceSize);
    std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    const std::size_t got = std::fread(text.data(), 1, text.size(), out);
    std::fclose(out);
    return text.substr(0, got);
}

TEST(PlanBesideCheckTest, DryRunLinesAreTheSameInAnyPieces)
{
    const std::string bytes = fileOfMixedRecords();
    DryRunTally tally;
    const std::string whole = dryRunOf(bytes, false, defaultPlanPieceSize, tally);
    EXPECT_EQ(tally.records, 121u);
    EXPECT_EQ(tally.heldBack, 26u);
    EXPECT_NE(whole.find("\n7     45000  OH  held back, line 64: check 9 "), std::string::npos) << whole;
    EXPECT_NE(whole.find("\n11    45000  OH  held back, the bulletin id ID_TOO_LONG_11 is not"), std::string::npos);
    EXPECT_NE(whole.find("\n13    45000  OH  would be sent with id ID13:\n  > ST 45000 @ NTSOH $ID13\n"), std::string::npos);
    EXPECT_NE(whole.find("\n-     W1AW   -   would be sent with id "), std::string::npos);
    EXPECT_TRUE(whole.ends_with("  > Hello\n  > 73 Bob\n  > /EX\n  > B\n")) << whole;
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{700}, std::size_t{5000}}) {
        DryRunTally cut;
        EXPECT_EQ(dryRunOf(bytes, false, pieceSize, cut), whole) << pieceSize;
        EXPECT_EQ(cut.heldBack, tally.heldBack);
        EXPECT_EQ(dryRunOf(bytes, true, pieceSize, cut), "");
        EXPECT_EQ(cut.records, tally.records);
        EXPECT_EQ(cut.heldBack, tally.heldBack);
    }
}

TEST(OutboxPlanTest, WhatStaysAndWhatMoves)
{
    const std::string a = radiogram(7, "45000", "OH", "ONE");
    const std::string b = radiogram(8, "45000", "OH", "TWO");
    const std::string c = radiogram(9, "45000", "OH", "THREE");
    struct Case {
        const char* what;
        std::string current;
        std::vector<std::string> delivered;
        std::string archive;
        std::string remaining;
        std::string archiveAppend;
    };
    const Case cases[] = {
        {"all delivered: the log-off line and padding stay", a + b + "B\r\n\x1A\x1A", {a, b}, "", "B\r\n\x1A\x1A", a + b},
        {"the rest stays in order, with the log-off line last", a + b + c + "B\r\n", {b}, "", a + c + "B\r\n", b},
        {"one log-off line stays last", a + "B\r\n" + b + "B\r\n", {a}, "", b + "B\r\n", a},
        {"a log-off line before a kept record moves last", a + "B\r\n" + b + "\x1A", {a}, "", b + "B\r\n\x1A", a},
        {"lines the sender cannot classify stay", a + "K 12\r\n" + b, {a, b}, "", "K 12\r\n", a + b},
        {"empty lines stay in their place", a + "\r\n" + b + "\r\n", {a}, "", "\r\n" + b + "\r\n", a},
        {"a record saved during the send stays", a + c, {a}, "", c, a},
        {"a record moved by hand is still archived", c, {a}, "", c, a},
        {"a record in the archive already is not written twice", a + b, {a}, b + a, b, ""},
        {"two copies: one delivered, one kept", a + a, {a}, "", a, a},
        {"a last line without its end gets one", a + c.substr(0, c.size() - 2), {a}, "", c, a},
    };
    for (const Case& t : cases) {
        const OutboxPlan plan = planOutbox(t.current, t.delivered, t.archive);
        EXPECT_EQ(plan.remaining, t.remaining) << t.what;
        EXPECT_EQ(plan.archiveAppend, t.archiveAppend) << t.what;
    }
}

TEST(SendOptionsTest, BoardAddressAndOptionForms)
{
    struct Case {
        std::vector<const char*> args;
        const char* host;
        const char* port;
        const char* error;  // part of the error, or "" for none
    };
    const Case cases[] = {
        {{"F", "--bbs", "bbs.example.net", "--call", "n0call"}, "bbs.example.net", "23", ""},
        {{"F", "--bbs=127.0.0.1:6300", "--call=N0CALL"}, "127.0.0.1", "6300", ""},
        {{"F", "--bbs", "[::1]:6300", "--call", "N0CALL"}, "::1", "6300", ""},
        {{"F", "--bbs", "::1", "--call", "N0CALL"}, "::1", "23", ""},
        {{"F", "--bbs", "host:", "--call", "N0CALL"}, "", "", "--bbs takes HOST"},
        {{"F", "--bbs", "[::1", "--call", "N0CALL"}, "", "", "--bbs takes HOST"},
        {{"F", "--bbs", "host:0", "--call", "N0CALL"}, "", "", "--bbs takes HOST"},
        {{"F", "--bbs", "a b", "--call", "N0CALL"}, "", "", "--bbs takes HOST"},
        {{"F", "--bbs"}, "", "", "--bbs needs a value"},
        {{"F", "G", "--dry-run"}, "", "", "only one message file"},
        {{"F", "-p", "x"}, "", "", "a password on the command line is refused"},
    };
    for (const Case& c : cases) {
        const ParsedSendOptions parsed = parseSendOptions(c.args);
        if (*c.error == '\0') {
            EXPECT_EQ(parsed.error.describe(), "") << c.args[2];
            EXPECT_EQ(parsed.options.link.host, c.host) << c.args[2];
            EXPECT_EQ(parsed.options.link.port, c.port) << c.args[2];
            EXPECT_EQ(parsed.options.link.call, "N0CALL");
        } else {
            EXPECT_NE(parsed.error.describe().find(c.error), std::string::npos) << parsed.error.describe();
        }
    }
}

TEST(ShownTextTest, PasswordMaskedAndControlBytesEscaped)
{
    struct Case {
        const char* text;
        std::optional<std::string> password;
        const char* shown;
    };
    const Case cases[] = {
        {"Hello", std::nullopt, "Hello"},
        {"pw is hunter2, hunter2!", "hunter2", "pw is ********, ********!"},
        {"\x1b[2Jclear", std::nullopt, "\\x1B[2Jclear"},
        {"a\x1b]0;hunter2\a", "hunter2", "a\\x1B]0;********\\x07"},
        {"nothing to hide", "", "nothing to hide"},
        {"echoed: S3CR3T PASS", "s3cr3t pass", "echoed: ********"},  // a board that echoes in upper case
        {"echoed: s3cr3t pas", "s3cr3t pass", "echoed: ********"},     // without its last character
        {"you typed: cr3t p.", "s3cr3t pass", "you typed: ********."}, // any run of 6 of its characters
        {"s3cr3 is fine", "s3cr3t pass", "s3cr3 is fine"},             // 5 are not masked
        {"pw:abc", "abc", "pw:********"},                              // a short password whole
    };
    for (const Case& c : cases) EXPECT_EQ(shownText(c.text, c.password), c.shown) << c.text;
}

// The password file is read one line of at most 256 bytes, and no
// further: /dev/zero ends at once.
TEST(SendPasswordTest, PasswordFileIsReadOneBoundedLine)
{
    char path[] = "/tmp/tarvo-pw-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Case {
        const char* file;
        std::string content;
        const char* error;  // part of it, or "" with `password`
        std::string password;
    };
    const Case cases[] = {
        {"/dev/zero", "", "it is not a plain file", ""},  // a device would block or never end
        {path, std::string(257, 'a') + "\n", "is longer than 256 bytes", ""},
        {path, std::string(256, 'a') + "\r\nsecond line", "", std::string(256, 'a')},
        {path, "s3cr3t", "", "s3cr3t"},
    };
    for (const Case& c : cases) {
        if (c.file == std::string(path)) {
            std::FILE* out = std::fopen(path, "w");
            std::fputs(c.content.c_str(), out);
            std::fclose(out);
        }
        LinkOptions options;
        options.passwordFile = c.file;
        std::optional<std::string> password;
        const std::string error = readPassword(systemFiles(), options, password).words;
        if (*c.error == '\0') {
            EXPECT_EQ(error, "") << c.file;
            EXPECT_EQ(password, c.password);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    unlink(path);
}

// Whether the process is still dumpable after `tarvo send --dry-run` with
// the password variable set to `password`; run in a child process, since
// the setting cannot be undone.
bool dumpableAfterSendWith(const char* password)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("TARVO_BBS_PASSWORD", password, 1);
        std::FILE* sink = std::fopen("/dev/null", "w");
        const char* args[] = {"/nonexistent/MSGS.TXT", "--dry-run"};
        (void)runSendCommand(args, systemFiles(), sink, sink);
        _exit(prctl(PR_GET_DUMPABLE) == 1 ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(SendPasswordTest, HoldingItWritesNoCoreFile)
{
    EXPECT_FALSE(dumpableAfterSendWith("s3cr3t"));
    EXPECT_TRUE(dumpableAfterSendWith(""));
}

}  // namespace
