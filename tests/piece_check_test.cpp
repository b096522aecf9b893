// The check of a file in pieces on several threads gives what the check of
// the whole file gives, wherever the pieces are cut, and a pipe what a file
// gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "check/check_command.h"
#include "reading/message_reader.h"
#include "reading/message_rules.h"
#include "check/piece_check.h"
#include "generated_files.h"

namespace {

const std::string record =
    "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n7 R N0CALL  10 ANYTOWN OH 0905z/920314\r\nMARY SAMPLE \r\n"
    "12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\n"
    "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY                           \r\nBOB \r\n/EX\r\n";

// A relayed record with its check corrected and notes, and a hand-written
// one with BT and AR; `check` makes the first one wrong.
std::string handlersRecords(int n, const std::string& check = "10/9")
{
    const std::string number = std::to_string(n);
    return "ST 45000 @ NTSOH\r\nNTS TRAFFIC TO 45000\r\nNR " + number + " EMERGENCY HXB12 N2XYZ " + check +
           " BUTLER NJ 1830Z JUL 1\r\nMARY SAMPLE\r\n12 ELM STREET\r\nCENTERVILLE OH 45000\r\n513 555 0100\r\n"
           "OP NOTE RCVD W3ABC\r\nROADS CLOSED NORTH OF TOWN X ALL ARE SAFE" + std::string(37, ' ') +
           "\r\nBOB\r\nOP NOTE RELAYED TO N8XYZ\r\n/EX\r\n"
           "ST 16001 @ NTSPA\r\nNTS TRAFFIC TO 16001\r\nNR " + number + " R N2XYZ 5 BUTLER NJ OCT 22\r\nJANE DOE\r\n"
           "BUTLER PA 16001\r\n-bt-\r\nHAPPY ANNIVERSARY TO YOU BOTH\r\nbt\r\nGRANDMA\r\nAR SK\r\n/EX\r\n";
}

std::string times(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

std::string withoutEnd(std::string r)
{
    return r.substr(0, r.rfind("/EX\r\n"));
}

std::string otherRecord(int n)
{
    std::string r = record;
    r.replace(r.find("MARY"), 4, "ANN " + std::to_string(n));
    return r;
}

std::string describe(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& f : findings)
        text += std::to_string(f.line) + "+" + std::to_string(f.lines) + (f.severity == Severity::error ? " error " : " warning ") +
                (f.record == noRecord ? "-" : std::to_string(f.record)) + ": " + f.text + "\n";
    return text;
}

struct Result {
    std::string findings;
    std::size_t messages = 0;
    std::size_t logOffs = 0;
};

Result wholeFile(const std::string& bytes)
{
    const MessageFileView file = readMessageFile(bytes);
    Result result{describe(checkMessageFile(file))};
    result.messages = file.records.size();
    for (const FileItem& item : file.items)
        if (item.kind == ItemKind::logOff) ++result.logOffs;
    return result;
}

// What the pieces give: runs of lines may go on into the next piece, as in
// the output.
std::function<void(std::vector<Finding>&)> gatherInto(std::vector<Finding>& all)
{
    return [&all](std::vector<Finding>& findings) {
        for (Finding& finding : findings) addFinding(all, std::move(finding));
        findings.clear();
    };
}

Result inMemoryPieces(const std::string& bytes, std::size_t pieceSize)
{
    PieceCheckCounts counts;
    std::vector<Finding> all;
    checkBytesInPieces(bytes, counts, gatherInto(all), pieceSize);
    return {describe(all), counts.messages, counts.logOffs};
}

Result inPieces(const std::string& bytes, std::size_t pieceSize)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fflush(file);
    const int fd = fileno(file);
    EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    PieceCheckCounts counts;
    std::vector<Finding> all;
    const ::Result read = checkInPieces(
        systemFiles(), fd, bytes.size(), counts, gatherInto(all), pieceSize);
    std::fclose(file);
    EXPECT_TRUE(read.ok()) << std::strerror(read.error);
    return {describe(all), counts.messages, counts.logOffs};
}

TEST(CheckInPieces, SameFindingsAsTheWholeFileWhereverCut)
{
    const std::string twelve = [] {
        std::string out;
        for (int i = 0; i < 12; ++i) out += otherRecord(i);
        return out;
    }();
    struct Case {
        std::string name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"clean records and the log-off line", twelve + "B\r\n"},
        {"saved twice, far apart", record + twelve + record + twelve + record},
        {"log-off lines before later records and at the end", record + "B\r\n\r\nBYE\r\n" + twelve + "B\r\nJUNK\r\n\r\n"},
        {"no /EX before the next send line or the end", withoutEnd(record) + twelve + withoutEnd(record)},
        {"a last line without line end and padding", twelve + "B\r\nX" + "\x1a\x1a"},
        {"only padding after the last line", twelve + "\x1a"},
        {"send lines without a route do not open pieces", times("ST 45000\r\nS\r\nSP X\r\n", 40) + twelve},
        {"a stretch without records", times("LINE\r\n", 200) + record},
        {"a run of empty lines, the last without its line end", record + times("\r\n", 30) + " \r\n\r\n  "},
        {"stretches without records cut at line ends", times("B\r\n\r\n" + times("\r\n", 30) + "LINE\r\n", 20) + record +
                                                            times("\r\n", 100) + "SP X\r\n" + times("\r\n", 40) + "/EX\r\n" +
                                                            times("\r\n", 40)},
        {"handlers' and relayed layouts", [] {
             std::string out;
             for (int i = 0; i < 12; ++i) out += handlersRecords(i, i % 5 == 0 ? "10/8" : "10/9");
             return out + handlersRecords(3);
         }()},
        {"faults in many records", times(withoutEnd(record) + "/AB\r\n" + record, 8) + "ST 4500 @ NTSZZ\r\n"},
    };
    for (const Case& c : cases) {
        const Result whole = wholeFile(c.bytes);
        for (std::size_t pieceSize : {std::size_t{1}, std::size_t{50}, std::size_t{700}, defaultPieceSize}) {
            for (const bool inMemory : {false, true}) {
                const Result pieces = inMemory ? inMemoryPieces(c.bytes, pieceSize) : inPieces(c.bytes, pieceSize);
                const std::string where = c.name + ", pieces of " + std::to_string(pieceSize) + (inMemory ? " in memory" : "");
                EXPECT_EQ(pieces.findings, whole.findings) << where;
                EXPECT_EQ(pieces.messages, whole.messages) << where;
                EXPECT_EQ(pieces.logOffs, whole.logOffs) << where;
            }
        }
    }
}

}  // namespace

namespace {

std::string fileText(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    return text;
}

// What `tarvo check NAME` prints and its status.
std::pair<std::string, int> checkCommand(const std::string& name, std::size_t pieceSize = defaultPieceSize)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const char* files[] = {name.c_str()};
    const int status = exitCode(runCheckCommand(files, systemFiles(), out, err, pieceSize));
    std::string text = fileText(out) + fileText(err);
    std::fclose(out);
    std::fclose(err);
    return {text, status};
}

// A pipe cannot be read twice: the records compared for a double save are
// kept in memory instead.
TEST(CheckCommand, PipeGivesWhatTheFileGives)
{
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += i % 3 == 0 ? record : otherRecord(i);
    bytes += "B\r\n";
    char path[] = "/tmp/piece_check_test_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const auto [fromFile, fileStatus] = checkCommand(path);
    ::unlink(path);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&bytes, &ends] {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(ends[1], bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(ends[1]);
    });
    const std::string pipeName = "/proc/self/fd/" + std::to_string(ends[0]);
    auto [fromPipe, pipeStatus] = checkCommand(pipeName);
    writer.join();
    ::close(ends[0]);
    // The file's name stands at the start of every line.
    for (std::size_t at; (at = fromPipe.find(pipeName)) != std::string::npos;) fromPipe.replace(at, pipeName.size(), path);
    EXPECT_EQ(fromPipe, fromFile);
    EXPECT_EQ(pipeStatus, fileStatus);
    EXPECT_NE(fromFile.find("saved twice?"), std::string::npos);
}

// Runs of lines outside the records, and a log-off line's error that
// waits for a later record, print as they do in one piece however many
// pieces they cross.
TEST(CheckCommand, RunsAcrossPiecesPrintAsOne)
{
    const std::string blanks = times("\r\n", 20000);
    const std::string bytes = blanks + "B\r\n" + blanks + record + "B\r\n" + blanks;
    char path[] = "/tmp/piece_check_test_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const auto [whole, wholeStatus] = checkCommand(path, bytes.size() + 1);
    const auto [pieces, piecesStatus] = checkCommand(path, 4096);
    ::unlink(path);
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(piecesStatus, wholeStatus);
    const std::string name(path);
    EXPECT_NE(whole.find(name + ":1-20000: warning: empty line outside a message"), std::string::npos) << whole;
    EXPECT_NE(whole.find(name + ":20001: error: log-off line B before later messages"), std::string::npos) << whole;
    EXPECT_EQ(whole.find(name + ":40012: error: log-off line"), std::string::npos) << whole;
    EXPECT_NE(whole.find("(20000 lines)\n" + name + ": 1 message, 2 log-off lines, 1 error, 60000 warnings\n"),
              std::string::npos)
        << whole;
}

}  // namespace

namespace {

std::string fileBytes(const std::string& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    text = fileText(file);
    std::fclose(file);
    return text;
}

// The output of `tarvo check` on the made-up files, byte for byte as it was
// kept in tests/data/check_output, whether the file is one piece or many.
TEST(CheckCommand, SameOutputAsKept)
{
    struct Case {
        const char* name;
        generated::Kind kind;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"benchmark", generated::Kind::benchmark, 320000},
        {"worst-case", generated::Kind::worstCase, 64000},
        {"duplicates", generated::Kind::duplicates, 64000},
        {"clean", generated::Kind::clean, 320000},
    };
    char dir[] = "/tmp/check_output_test_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    for (const Case& c : cases) {
        const std::string shown = std::string(c.name) + ".msg";
        const std::string path = std::string(dir) + "/" + shown;
        const std::string bytes = generated::messageFile(c.kind, c.bytes);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        const std::string kept = fileBytes(std::string(TARVO_TEST_DATA) + "/check_output/" + c.name + ".out");
        ASSERT_FALSE(kept.empty()) << c.name;
        for (std::size_t pieceSize : {std::size_t{4096}, defaultPieceSize}) {
            auto [output, status] = checkCommand(path, pieceSize);
            for (std::size_t at; (at = output.find(path)) != std::string::npos;) output.replace(at, path.size(), shown);
            EXPECT_TRUE(output == kept) << c.name << ", pieces of " << pieceSize << ", first difference at byte "
                                        << (std::mismatch(output.begin(), output.end(), kept.begin(), kept.end()).first -
                                            output.begin());
            EXPECT_EQ(status, kept.find(": error: ") == std::string::npos ? 0 : 1) << c.name;
        }
        ::unlink(path.c_str());
    }
    ::rmdir(dir);
}

}  // namespace
