// The same finding on lines in a row is one finding over those lines,
// in the findings of a file and in the report of `tarvo check`, also
// across the pieces a large file is checked in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "check/check_command.h"
#include "reading/message_reader.h"
#include "reading/message_rules.h"
#include "send_records.h"

namespace {

std::string emptyLines(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += "\r\n";
    return bytes;
}

TEST(FindingRunsTest, LinesInARowAreOneFinding)
{
    const std::string record = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<int, int>> runs;  // line and lines of each finding
    };
    const Case cases[] = {
        {"empty lines", emptyLines(5), {{1, 5}}},
        {"a message between two runs", emptyLines(3) + record + emptyLines(2), {{1, 3}, {14, 2}}},
        {"a log-off line between two runs", emptyLines(2) + "B\r\n" + emptyLines(2), {{1, 2}, {4, 2}}},
    };
    for (const Case& c : cases) {
        const MessageFileView view = readMessageFile(std::string_view(c.bytes));
        const std::vector<Finding> findings = checkMessageFile(view);
        ASSERT_EQ(findings.size(), c.runs.size()) << c.what;
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].line, c.runs[i].first) << c.what;
            EXPECT_EQ(findings[i].lines, c.runs[i].second) << c.what;
        }
    }
}

// A file of several pieces: the run is one line of the report, and the
// summary counts every line of it.
TEST(FindingRunsTest, ReportOfALargeFileShowsTheRangeAndCount)
{
    char path[] = "/tmp/tarvo-runs-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::size_t count = 1500000;  // 3 MB: more than one piece
    const std::string bytes = emptyLines(count);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::FILE* err = std::fopen("/dev/null", "w");
    const char* files[] = {path};
    EXPECT_EQ(runCheckCommand(files, systemFiles(), out, err), ExitStatus::success);
    std::fclose(out);
    std::fclose(err);
    const std::string report(text, size);
    std::free(text);
    unlink(path);
    const std::string name(path);
    EXPECT_EQ(report, name + ":1-1500000: warning: empty line outside a message: the board takes it as an empty command "
                             "(1500000 lines)\n" +
                          name + ": 0 messages, 0 log-off lines, 0 errors, 1500000 warnings\n");
}

}  // namespace
