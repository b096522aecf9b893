// The AGW frames, AX.25 calls and the modem session against a scripted
// modem on a socket pair: the answers direwolf gives, a link left up by an
// earlier client, and a modem that lies about a frame's length or floods.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "agw/agw_frame.h"
#include "agw/agw_session.h"
#include "send/send_command.h"
#include "board/settings.h"
#include "send/send_options.h"
#include "support/agw_frames.h"

namespace {

std::string header(char kind, const std::string& from, const std::string& to, uint32_t length)
{
    std::string bytes(36, '\0');
    bytes[4] = kind;
    bytes.replace(8, from.size(), from);
    bytes.replace(18, to.size(), to);
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(AgwFrameTest, LayoutOfWhatTheClientSends)
{
    EXPECT_EQ(encodeAgwFrame(registerCallFrame("N0CALL")), header('X', "N0CALL", "", 0));
    EXPECT_EQ(encodeAgwFrame(connectFrame("N0CALL", "N0BBS", {})), header('C', "N0CALL", "N0BBS", 0));
    std::string viaTwo = header('v', "N0CALL", "N0BBS", 21) + '\2' + std::string("N0DIG\0\0\0\0\0", 10) +
                         std::string("N1DIG-2\0\0\0", 10);
    EXPECT_EQ(encodeAgwFrame(connectFrame("N0CALL", "N0BBS", {"N0DIG", "N1DIG-2"})), viaTwo);
    std::string data = header('D', "N0CALL", "N0BBS", 3) + "B\r\n";
    data[6] = static_cast<char>(0xF0);
    EXPECT_EQ(encodeAgwFrame(dataFrame("N0CALL", "N0BBS", "B\r\n")), data);
    EXPECT_EQ(encodeAgwFrame(outstandingFramesQuery("N0CALL-15", "N0BBS")), header('Y', "N0CALL-15", "N0BBS", 0));
}

TEST(AgwFrameTest, ParsingIsBoundedAndTakesOneFrameAtATime)
{
    const std::string connected = header('C', "N0BBS", "N0CALL", 35) + "*** CONNECTED With Station N0BBS\r" + '\0' + '\0';
    const std::string two = connected + header('d', "N0BBS", "N0CALL", 0);
    AgwParsed first = parseAgwFrame(two);
    ASSERT_EQ(first.result, AgwParse::frame);
    EXPECT_EQ(first.used, connected.size());
    EXPECT_EQ(first.frame.kind, 'C');
    EXPECT_EQ(first.frame.callFrom, "N0BBS");
    EXPECT_EQ(first.frame.callTo, "N0CALL");
    EXPECT_EQ(first.frame.data.substr(0, 3), "***");
    EXPECT_EQ(parseAgwFrame(std::string_view(two).substr(first.used)).frame.kind, 'd');
    // Whole frames only: every cut short of the end waits for more.
    for (std::size_t n = 0; n < connected.size(); ++n)
        EXPECT_EQ(parseAgwFrame(std::string_view(connected).substr(0, n)).result, AgwParse::needMore) << n;
    // A call field without its NUL is read to the field's end, no further.
    EXPECT_EQ(parseAgwFrame(header('D', "ABCDEFGHIJ", "N0CALL", 0)).frame.callFrom, "ABCDEFGHIJ");
    // A length no modem sends is refused at once, not waited for.
    const AgwParsed lying = parseAgwFrame(header('D', "N0BBS", "N0CALL", 0xFFFFFFF0u));
    EXPECT_EQ(lying.result, AgwParse::tooLong);
    EXPECT_EQ(lying.claimedLength, 0xFFFFFFF0u);
    EXPECT_EQ(parseAgwFrame(header('D', "N0BBS", "N0CALL", agwMaxDataBytes + 1)).result, AgwParse::tooLong);
}

TEST(AgwFrameTest, AnswersOfTheModem)
{
    AgwFrame answer;
    answer.kind = 'X';
    answer.data = "\1";
    EXPECT_TRUE(isRegistered(answer));
    answer.data = std::string(1, '\0');
    EXPECT_FALSE(isRegistered(answer));
    answer.kind = 'Y';
    answer.data = std::string("\x05\x01\0\0", 4);
    EXPECT_EQ(outstandingCount(answer), 261u);
    answer.data = "\5";
    EXPECT_EQ(outstandingCount(answer), std::nullopt);
    answer.kind = 'd';
    answer.data = "*** DISCONNECTED RETRYOUT With N0BBS\r";
    EXPECT_TRUE(isRetryOut(answer));
}

TEST(AgwFrameTest, Ax25Calls)
{
    struct Case {
        const char* text;
        std::optional<std::string> call;
    };
    const Case cases[] = {
        {"N0CALL", "N0CALL"}, {"n0call", "N0CALL"}, {"N0CALL-0", "N0CALL"}, {"N0CALL-7", "N0CALL-7"},
        {"N0CALL-15", "N0CALL-15"}, {"K1A", "K1A"}, {"N0CALL-16", std::nullopt}, {"N0CALL-07", std::nullopt},
        {"N0CALL-", std::nullopt}, {"N0CALLX", std::nullopt}, {"N0CALL/P", std::nullopt}, {"", std::nullopt},
        {"-5", std::nullopt}, {"N0\x1b[2J", std::nullopt}, {"N0CALL-1-2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseAx25Call(c.text), c.call) << c.text;
    EXPECT_TRUE(sameStation("n0bbs-0", "N0BBS"));
    EXPECT_FALSE(sameStation("N0BBS-1", "N0BBS"));
}

TEST(AgwOptionsTest, RadioPathOnTheCommandLine)
{
    struct Case {
        std::vector<const char*> args;
        const char* says;  // empty: accepted
    };
    const Case cases[] = {
        {{"send", "M", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS", "--call", "N0CALL", "--dry-run"}, ""},
        {{"send", "M", "--agw", "modem:8000", "--bbs-call", "n0bbs-1", "--digi", "N0DIG,WIDE2-2", "--call", "N0CALL-5", "--dry-run"}, ""},
        {{"send", "M", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS", "--call", "N0CALL/P"},
         "--call N0CALL/P is not an AX.25 call sign (1 to 6 letters and figures, then -SSID from 0 to 15 if any)"},
        {{"send", "M", "--call", "LONGCALL", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS"}, "--call LONGCALL is not an AX.25 call sign"},
        {{"send", "M", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS", "--call", "N0CALL-16"}, "is not an AX.25 call sign"},
        {{"send", "M", "--agw", "127.0.0.1:8000", "--call", "N0CALL"}, "give the board's AX.25 call with --bbs-call"},
        {{"send", "M", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS\x1b[2J", "--call", "N0CALL"}, "--bbs-call takes the board's AX.25 call"},
        {{"send", "M", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS", "--digi", "A1,B2,C3,D4,E5,F6,G7,H8,I9", "--call", "N0CALL"},
         "--digi takes up to 8 AX.25 calls"},
        {{"send", "M", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS", "--digi", "N0DIG,", "--call", "N0CALL"}, "--digi takes"},
        {{"send", "M", "--bbs", "localhost", "--bbs-call", "N0BBS", "--call", "N0CALL"}, "--bbs-call and --digi go with --agw"},
        {{"send", "M", "--bbs", "localhost", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS", "--call", "N0CALL"}, "give --agw or --bbs, not both"},
        {{"send", "M", "--agw", "127.0.0.1:99999", "--bbs-call", "N0BBS", "--call", "N0CALL"}, "--agw takes the modem's HOST:PORT"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args(c.args.begin() + 1, c.args.end());
        const ParsedSendOptions parsed = parseSendOptions(args);
        if (*c.says == '\0') {
            EXPECT_EQ(parsed.error.describe(), "") << c.args[3];
        } else {
            EXPECT_NE(parsed.error.describe().find(c.says), std::string::npos) << parsed.error.describe();
        }
    }
    // A refused call is a wrong command line.
    const char* refused[] = {"/nonexistent", "--agw", "127.0.0.1:8000", "--bbs-call", "N0BBS", "--call", "N0CALL/P"};
    std::FILE* sink = std::tmpfile();
    EXPECT_EQ(runSendCommand(refused, systemFiles(), sink, sink), ExitStatus::usage);
    std::fclose(sink);
}

TEST(AgwOptionsTest, RadioPathFromTheSettingsFile)
{
    const char* file = "agw = modem:8010\nbbs-call = n0bbs-1\ndigi = N0DIG\ncall = N0AAA\n";
    const char* justTheFile[] = {"MSGS.TXT"};
    const ParsedSendOptions radio = parseSendOptions(justTheFile, parseSettings(file, "tarvo.conf"));
    ASSERT_EQ(radio.error.describe(), "");
    EXPECT_TRUE(radio.options.link.haveAgw);
    EXPECT_EQ(radio.options.link.agwHost, "modem");
    EXPECT_EQ(radio.options.link.agwPort, "8010");
    EXPECT_EQ(radio.options.link.bbsCall, "N0BBS-1");
    EXPECT_EQ(radio.options.link.digipeaters, std::vector<std::string>{"N0DIG"});
    // Another link on the command line leaves the radio path out.
    const char* overTelnet[] = {"MSGS.TXT", "--bbs", "localhost"};
    const ParsedSendOptions telnet = parseSendOptions(overTelnet, parseSettings(file, "tarvo.conf"));
    ASSERT_EQ(telnet.error.describe(), "");
    EXPECT_FALSE(telnet.options.link.haveAgw);
    EXPECT_TRUE(telnet.options.link.digipeaters.empty());
    const ParsedSendOptions portable = parseSendOptions(justTheFile, parseSettings("agw = m:1\nbbs-call = N0BBS\ncall = N0AAA/P\n", "t"));
    EXPECT_NE(portable.error.describe().find("t:3: call N0AAA/P is not an AX.25 call sign"), std::string::npos) << portable.error.describe();
}

// A modem on the other end of a socket pair that answers each frame the
// client sends with `reply(frame)`, and records what it got.
class ScriptedModem {
public:
    std::function<std::string(const AgwFrame&)> reply;
    std::vector<AgwFrame> got;
    int clientFd = -1;

    ScriptedModem()
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        clientFd = ends[0];
        fd_ = ends[1];
    }
    void start()
    {
        thread_ = std::thread([this] { serve(); });
    }
    // Waits until the client has closed its end.
    void join()
    {
        if (thread_.joinable()) thread_.join();
    }
    ~ScriptedModem()
    {
        join();
        close(fd_);
    }

private:
    int fd_ = -1;
    std::thread thread_;

    void serve()
    {
        std::string inbound;
        for (;;) {
            pollfd watched{fd_, POLLIN, 0};
            if (poll(&watched, 1, 30000) <= 0) return;
            char bytes[4096];
            const ssize_t n = read(fd_, bytes, sizeof bytes);
            if (n <= 0) return;
            inbound.append(bytes, static_cast<std::size_t>(n));
            for (AgwParsed p; (p = parseAgwFrame(inbound)).result == AgwParse::frame;) {
                inbound.erase(0, p.used);
                got.push_back(p.frame);
                const std::string answer = reply(p.frame);
                if (answer == "hang up") {
                    shutdown(fd_, SHUT_RDWR);
                    return;
                }
                (void)!send(fd_, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        }
    }
};

const AgwPath path{"N0CALL", "N0BBS", {"N0DIG"}};

std::string kinds(const std::vector<AgwFrame>& frames)
{
    std::string text;
    for (const AgwFrame& frame : frames) text += frame.kind;
    return text;
}

TEST(AgwSessionTest, NewLinkDataBothWaysAndTheStationsDisconnect)
{
    ScriptedModem modem;
    modem.reply = [](const AgwFrame& frame) -> std::string {
        switch (frame.kind) {
        case 'X': return frameBytes('X', "N0CALL", "", "\1");
        case 'v':
            // A new link: the modem transmits the SABM first, and another
            // station's traffic is monitored meanwhile.
            return frameBytes('T', "N0CALL", "N0BBS", " 1:Fm N0CALL To N0BBS Via N0DIG <SABM P>") +
                   frameBytes('U', "N9XXX", "N0CALL", "\x1b[2J") + frameBytes('C', "N0BBS", "N0CALL", "*** CONNECTED With Station N0BBS\r");
        case 'D':
            return frameBytes('D', "N9XXX", "N0CALL", "not ours\r") + frameBytes('D', "N0BBS", "N0CALL", "Bye\r") +
                   frameBytes('d', "N0BBS", "N0CALL", "*** DISCONNECTED From Station N0BBS\r");
        default: return {};
        }
    };
    modem.start();
    AgwSession session;
    ASSERT_TRUE(openAgwSession(session, modem.clientFd, path, 5000).ok());
    ASSERT_TRUE(sendAgwData(session, std::string(300, 'x'), 5000).ok());
    std::string received;
    while (receiveAgwData(session, received, 5000).ok()) {
    }
    EXPECT_EQ(received, "Bye\r");
    EXPECT_EQ(receiveAgwData(session, received, 5000).kind, ResultKind::closed);
    closeAgwSession(session);
    modem.join();
    // Register, monitor, connect via the digipeater, the data in two frames
    // of at most 256 bytes; no disconnect of a link the station closed.
    EXPECT_EQ(kinds(modem.got), "XmvDD");
    EXPECT_EQ(modem.got[3].data.size() + modem.got[4].data.size(), 300u);
}

TEST(AgwSessionTest, LinkLeftUpIsClosedAndConnectedAnew)
{
    ScriptedModem modem;
    int connects = 0;
    modem.reply = [&connects](const AgwFrame& frame) -> std::string {
        switch (frame.kind) {
        case 'X': return frameBytes('X', "N0CALL", "", "\1");
        case 'v':
            // The first answer comes at once: the link was up already.
            if (connects++ == 0) return frameBytes('C', "N0BBS", "N0CALL", "*** CONNECTED With Station N0BBS\r");
            return frameBytes('T', "N0CALL", "N0BBS", "<SABM>") + frameBytes('C', "N0BBS", "N0CALL", "*** CONNECTED With Station N0BBS\r");
        case 'd': return frameBytes('d', "N0BBS", "N0CALL", "*** DISCONNECTED From Station N0BBS\r");
        case 'Y': return frameBytes('Y', "N0CALL", "N0BBS", std::string(4, '\0'));
        default: return {};
        }
    };
    modem.start();
    AgwSession session;
    ASSERT_TRUE(openAgwSession(session, modem.clientFd, path, 5000).ok());
    closeAgwSession(session);
    modem.join();
    // At the end: nothing queued, so the disconnect follows at once.
    EXPECT_EQ(kinds(modem.got), "XmvdvYd");
}

TEST(AgwSessionTest, RefusalsAndLiesOfTheModem)
{
    struct Case {
        const char* what;
        std::string answerToConnect;
        ResultKind kind;
        const char* words;  // the radio side's words for its failures
    };
    const Case cases[] = {
        {"retries out", frameBytes('d', "N0BBS", "N0CALL", "*** DISCONNECTED RETRYOUT With N0BBS\r"), ResultKind::refused,
         "the station did not answer"},
        {"busy", frameBytes('T', "N0CALL", "N0BBS", "<SABM>") + frameBytes('d', "N0BBS", "N0CALL", "*** DISCONNECTED From Station N0BBS\r"),
         ResultKind::refused, "the station refused the connect"},
        {"a lying length", header('C', "N0BBS", "N0CALL", 0x7FFFFFFF), ResultKind::refused,
         "the modem does not speak the AGW protocol"},
        {"closes", "hang up", ResultKind::closed, ""},
        {"says nothing", "", ResultKind::timedOut, ""},
    };
    for (const Case& c : cases) {
        ScriptedModem modem;
        modem.reply = [&c](const AgwFrame& frame) -> std::string {
            if (frame.kind == 'X') return frameBytes('X', "N0CALL", "", "\1");
            // A connect that got no answer is called off at the end.
            if (frame.kind == 'd') return frameBytes('d', "N0BBS", "N0CALL", "*** DISCONNECTED From Station N0BBS\r");
            return frame.kind == 'v' ? c.answerToConnect : std::string();
        };
        modem.start();
        AgwSession session;
        const Result opened = openAgwSession(session, modem.clientFd, path, 1000);
        EXPECT_EQ(opened.kind, c.kind) << c.what;
        EXPECT_EQ(opened.words, c.words) << c.what;
        closeAgwSession(session);
        modem.join();
        if (c.kind == ResultKind::timedOut) {
            EXPECT_EQ(kinds(modem.got), "Xmvd");
        }
    }
    ScriptedModem taken;
    taken.reply = [](const AgwFrame&) { return frameBytes('X', "N0CALL", "", std::string(1, '\0')); };
    taken.start();
    AgwSession session;
    const Result opened = openAgwSession(session, taken.clientFd, path, 1000);
    EXPECT_EQ(opened.kind, ResultKind::refused);
    EXPECT_EQ(opened.words, "the modem would not register N0CALL (another program has that call on it)");
    closeAgwSession(session);
}

// A failed connect through the modem is said in the radio side's words;
// a modem that hangs up has no system error to name.
TEST(AgwOptionsTest, ConnectFailuresInWords)
{
    LinkOptions options;
    options.haveAgw = true;
    options.agwHost = "127.0.0.1";
    options.bbsCall = "N0BBS";
    const std::pair<Result, const char*> cases[] = {
        {Result{0, ResultKind::closed}, ": the modem closed the connection"},
        {refusal("the station did not answer"), ": the station did not answer"},
        {Result{ECONNREFUSED}, ": Connection refused"},
    };
    for (const auto& [result, says] : cases)
        EXPECT_EQ(connectError(result, options), std::string("cannot connect to N0BBS (through the modem at 127.0.0.1:8000)") + says);
}

// The options name one kind of link; a radio link's calls parsed once.
TEST(AgwOptionsTest, TheLinkTheOptionsName)
{
    LinkOptions options;
    EXPECT_FALSE(linkTargetOf(options));
    options.haveBbs = true;
    options.host = "bbs.example.net";
    ASSERT_TRUE(linkTargetOf(options));
    EXPECT_EQ(std::get<TelnetTarget>(*linkTargetOf(options)).host, "bbs.example.net");
    options.haveBbs = false;
    options.haveAgw = true;
    options.agwHost = "modem";
    options.bbsCall = "N0BBS";
    options.call = "n0call-7";
    ASSERT_TRUE(linkTargetOf(options));
    const AgwTarget agw = std::get<AgwTarget>(*linkTargetOf(options));
    EXPECT_EQ(agw.path.call, "N0CALL-7");
    EXPECT_EQ(agw.path.remote, "N0BBS");
    EXPECT_EQ(agw.port, "8000");
    // A call that is no AX.25 call opens nothing, rather than a link with none.
    options.call = "N0CALL/P";
    EXPECT_FALSE(linkTargetOf(options));
    BoardLink link;
    EXPECT_EQ(openBoardLink(link, options, nullptr).kind, ResultKind::refused);
}

TEST(AgwSessionTest, FloodOfDataComesInBoundedPieces)
{
    ScriptedModem modem;
    modem.reply = [](const AgwFrame& frame) -> std::string {
        if (frame.kind == 'X') return frameBytes('X', "N0CALL", "", "\1");
        if (frame.kind == 'd') return frameBytes('d', "N0BBS", "N0CALL", "*** DISCONNECTED From Station N0BBS\r");
        if (frame.kind != 'v') return {};
        std::string flood = frameBytes('T', "N0CALL", "N0BBS", "<SABM>") + frameBytes('C', "N0BBS", "N0CALL", "connected");
        for (int i = 0; i < 200; ++i) flood += frameBytes('D', "N0BBS", "N0CALL", std::string(1000, 'A'));
        return flood;
    };
    modem.start();
    AgwSession session;
    ASSERT_TRUE(openAgwSession(session, modem.clientFd, path, 5000).ok());
    std::size_t total = 0;
    while (total < 200000) {
        std::string piece;
        ASSERT_TRUE(receiveAgwData(session, piece, 5000).ok());
        EXPECT_LE(piece.size(), 8192u);
        total += piece.size();
    }
    EXPECT_EQ(total, 200000u);
    // The modem never says how much is queued: the close waits as long as
    // it is told to, then disconnects.
    session.closeWaitMs = 200;
    closeAgwSession(session);
    modem.join();
    EXPECT_EQ(modem.got.back().kind, 'd');
}

}  // namespace
