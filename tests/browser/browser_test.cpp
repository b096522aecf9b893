// The printed form in a real browser: the built program writes the page of
// each fixture message, headless Chromium prints it to PDF on A4 and on
// Letter, and poppler's tools read it back: one page, nothing but the
// form, its fields in the form's order. Without Chromium the tests are
// skipped, except in CI, where they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "printout/form_fixtures.h"
#include "support/scratch_dir.h"
#include "traffic/traffic_log.h"

namespace {

using namespace formfixture;

// The program's path on PATH, when it is there.
std::optional<std::string> findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Runs the program to its end within a minute, its output into `log`;
// the exit status, or -1 when it did not exit by itself.
int runProgram(std::vector<std::string> args, const std::string& log)
{
    args.insert(args.begin(), {"timeout", "-k", "10", "60"});
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The first of `phrases` that is not found in `text` after the one before
// it (each phrase's words in a row), or nothing when all are there in order.
std::optional<std::string> missingInOrder(const std::string& text, const std::vector<std::string>& phrases)
{
    const std::vector<std::string> words = wordsOf(text);
    std::size_t at = 0;
    for (const std::string& phrase : phrases) {
        const std::vector<std::string> wanted = wordsOf(phrase);
        bool found = false;
        for (; !found && at + wanted.size() <= words.size(); ++at)
            found = std::equal(wanted.begin(), wanted.end(), words.begin() + static_cast<std::ptrdiff_t>(at));
        if (!found) return phrase;
        at += wanted.size() - 1;
    }
    return std::nullopt;
}

// The text grid as it reads back: five groups, then the row's count.
std::string gridPhrase(const std::vector<std::string>& groups)
{
    const std::size_t rows = std::max<std::size_t>(5, (groups.size() + 4) / 5);
    std::string phrase;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = row * 5; i < row * 5 + 5 && i < groups.size(); ++i) phrase += groups[i] + " ";
        phrase += std::to_string(row * 5 + 5) + " ";
    }
    return phrase;
}

const std::vector<std::string> preambleLabels = {
    "NUMBER PRECEDENCE HX STATION OF ORIGIN CHECK PLACE OF ORIGIN TIME FILED DATE"};
const std::vector<std::string> handledBoxes = {"REC'D FROM DATE TIME SENT TO DATE TIME"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Fixture {
    const char* name;
    const Lines& record;
    std::vector<std::string> fields;  // in the form's order
};

const Fixture fixtures[] = {
    // The traffic log knows this one (see trafficLog).
    {"arl", arlMessage,
     joined({preambleLabels,
             {"945 P HXB12 HXC N2XYZ ARL 8 BUTLER NJ 1830Z JUL 1", "TO", "MARY SAMPLE", "12 ELM STREET",
              "CENTERVILLE OH 45000", "TELEPHONE NUMBER", "513 555 0100",
              gridPhrase({"ARL", "FIFTY", "ARL", "SIXTY", "TWO", "HAPPY", "NEW", "YEAR"}), "SIGNATURE", "BOB"},
             handledBoxes, {"W1AW JAN 3 1000Z N0BBS JAN 3 1430Z"}})},
    {"notes", notedMessage,
     joined({preambleLabels,
             {"12 R N0CALL 5 ANYTOWN OH 0905Z JUL 13", "TO", "JOHN DOE", "45 MAIN ST", "CINCINNATI OH 45202",
              "513 555 0199", "NOTES", "OP NOTE PHONED TWICE NO ANSWER",
              gridPhrase({"PLEASE", "CALL", "HOME", "ALL", "WELL"}), "SIGNATURE", "SUE", "NOTES",
              "OP NOTE RELAYED FROM 40M NET"},
             handledBoxes})},
    {"forty", longMessage,
     joined({preambleLabels,
             {"8 R N0CALL 40 ANYTOWN OH 0905z 920314", "MARY SAMPLE", gridPhrase(wordsOf(numberedGroups(40))), "BOB"},
             handledBoxes})},
    {"fifty", fullMessage,
     joined({{"999", "TO", "MARY SAMPLE", "12 ELM STREET APT 4", "CENTERVILLE OH 45000", "513 555 0100", "NOTES",
              "OP NOTE PHONED TWICE NO ANSWER", "OP NOTE LEFT A MESSAGE", gridPhrase(wordsOf(numberedGroups(50))),
              "SIGNATURE", "BOB SMITH N0CALL", "1 OAK AVE", "ANYTOWN OH 45001", "513 555 0111", "NOTES",
              "OP NOTE RELAYED FROM 40M NET"},
             handledBoxes})},
    {"markup", markupMessage,
     {"TO", "MARY <b>&\" SAMPLE", "12 RUE REN\xC3\x89", "UNKNOWN", gridPhrase({"HELLO", "<b>&\"", "WORLD"}), "BOB"}},
};

// The station's log: the ARL message relayed in from a net and sent to
// the board.
std::string trafficLog()
{
    std::string log = traffic::headerLine();
    for (const auto& [kind, when, other] : {std::tuple{traffic::relayedIn, "2027-01-03T10:00:00Z", "W1AW"},
                                            std::tuple{traffic::sent, "2027-01-03T14:30:00Z", "N0BBS"}}) {
        traffic::Entry entry;
        entry.kind = kind;
        entry.when = when;
        entry.station = "N2XYZ";
        entry.number = "945";
        entry.timeFiled = "1830Z";
        entry.dateFiled = "JUL 1";
        (kind == traffic::sent ? entry.board : entry.from) = other;
        log += traffic::formatLine(entry);
    }
    return log;
}

struct Printed {
    int pages = 0;
    std::string paper;  // as pdfinfo names it: "letter", "A4"
    std::string text;   // pdftotext -layout
};

struct BrowserPrint : ::testing::Test {
    ScratchDir dir{"/tmp/tarvo-browser-XXXXXX"};
    std::string chromium;
    int runs = 0;

    void SetUp() override
    {
        for (const char* tool : {"chromium", "pdftotext", "pdfinfo"}) {
            if (findProgram(tool)) continue;
            const std::string why = std::string(tool) +
                                    " is not installed: the printed form is not tested (scripts/install-deps installs "
                                    "chromium, fonts-dejavu-core and poppler-utils)";
            const char* ci = std::getenv("CI");
            if (ci != nullptr && std::string(ci) == "true") FAIL() << why;
            GTEST_SKIP() << why;
        }
        chromium = *findProgram("chromium");
        // The program's station: no settings file, the log above.
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
        std::filesystem::create_directories(dir.file("state/tarvo"));
        writeBytes(dir.file("state/tarvo/traffic.log"), trafficLog());
    }

    // The form of message 1 of `record`, printed on `paper` ("A4", "letter").
    Printed print(const Lines& record, const std::string& paper)
    {
        const std::string name = "run" + std::to_string(++runs);
        const std::string messages = dir.file(name + ".txt"), page = dir.file(name + ".html"),
                          pdf = dir.file(name + ".pdf"), log = dir.file(name + ".log");
        writeBytes(messages, fileOf(record));
        EXPECT_EQ(runProgram({TARVO_BINARY, "form", messages, "1", "-o", page}, log), 0) << readBytes(log);
        // The sheet's size, as a print dialog would choose it.
        std::string html = readBytes(page);
        html.insert(html.find("</head>"), "<style>@page { size: " + paper + "; }</style>\n");
        writeBytes(page, html);
        std::vector<std::string> args = {chromium, "--headless", "--disable-gpu", "--no-first-run",
                                         "--disable-background-networking", "--disable-component-update",
                                         "--disable-sync", "--user-data-dir=" + dir.file(name + "-profile"),
                                         "--print-to-pdf=" + pdf};
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.push_back("file://" + page);
        EXPECT_EQ(runProgram(args, log), 0) << readBytes(log);
        Printed printed;
        EXPECT_EQ(runProgram({"pdfinfo", pdf}, log), 0) << readBytes(log);
        std::istringstream info(readBytes(log));
        for (std::string line; std::getline(info, line);) {
            if (line.starts_with("Pages:")) printed.pages = std::atoi(line.substr(6).c_str());
            if (line.starts_with("Page size:") && line.find('(') != std::string::npos)
                printed.paper = line.substr(line.find('(') + 1, line.find(')') - line.find('(') - 1);
        }
        EXPECT_EQ(runProgram({"pdftotext", "-layout", pdf, "-"}, log), 0);
        printed.text = readBytes(log);
        return printed;
    }
};

TEST_F(BrowserPrint, EachMessagePrintsOnOnePageWithItsFieldsInTheFormsOrder)
{
    for (const Fixture& fixture : fixtures) {
        for (const std::string paper : {"A4", "letter"}) {
            SCOPED_TRACE(std::string(fixture.name) + " on " + paper);
            const Printed printed = print(fixture.record, paper);
            EXPECT_EQ(printed.pages, 1);
            EXPECT_EQ(printed.paper, paper);
            const std::optional<std::string> missing = missingInOrder(printed.text, fixture.fields);
            EXPECT_FALSE(missing) << "not found in order: " << missing.value_or("") << "\n" << printed.text;
            // The print style sheet leaves no room for the browser's own
            // header and footer (the page's title, its address, the date).
            EXPECT_EQ(printed.text.find("file:"), std::string::npos) << printed.text;
            EXPECT_EQ(printed.text.find("Radiogram"), std::string::npos) << printed.text;
        }
    }
}

// Markup for a fetch in the record stays text: nothing connects to the
// address it names.
TEST_F(BrowserPrint, NothingInTheRecordMakesThePageFetch)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    Lines record = markupMessage;
    record[3] = "<link rel=stylesheet href=" + url + "style.css>";
    record[7] = textLine("<img src=" + url + "image.png> <iframe src=" + url + "frame>");
    const Printed printed = print(record, "letter");
    EXPECT_EQ(printed.pages, 1);
    EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "the page fetched from " << url;
    close(listener);
}

}  // namespace
