// Tests of the message-file channel on real files: creation, the append
// position near the end, a record appended whole at its flush, refused
// names and the file system's refusals as the fatal report shows them.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "console/message_file.h"
#include "edges/file_channel.h"
#include "console_fixture.h"
#include "end_fixture.h"

namespace {

using ::testing::ExitedWithCode;

class MessageFileTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    ScratchDir dir;
    void SetUp() override
    {
        con.type("xy");  // one key typed ahead, one for the fatal report's wait
        moveCursor(run, 3, 1);
    }
    void TearDown() override { closeChannelQuietly(run.channel); }
};

std::string pad(std::size_t n) { return std::string(n, '\x1A'); }

TEST_F(MessageFileTest, MissingFileIsCreatedEmptyAndGetsTheLinesUnchanged)
{
    std::string path = dir.file("new.txt");
    openMessageFile(run, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    writeFileLine(run, "ST 12345 @ NTSMN");
    writeFileLine(run, "");
    writeFileLine(run, "A\x1A" "B\xDB");
    closeMessageFile(run);
    EXPECT_FALSE(messageFileOpen(run));
    EXPECT_EQ(readBytes(path), "ST 12345 @ NTSMN\r\n\r\nA\x1A" "B\xDB\r\n");
}

TEST_F(MessageFileTest, NewLinesGoToTheAppendPosition)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // once "NEW" is written
    };
    const std::string old = "OLD\r\n";
    const Case cases[] = {
        {"empty file", "", "NEW\r\n"},
        {"no mark", old, old + "NEW\r\n"},
        {"one trailing mark is overwritten", old + pad(1), old + "NEW\r\n"},
        {"three trailing marks, written from the first", old + pad(3), old + "NEW\r\n"},
        {"padding beyond the new line stays", old + pad(8), old + "NEW\r\n" + pad(3)},
        {"a mark followed by a line of text", old + pad(1) + "MORE\r\n", old + pad(1) + "MORE\r\nNEW\r\n"},
        {"a mark more than 128 bytes before the end", pad(1) + std::string(200, 'x'),
         pad(1) + std::string(200, 'x') + "\r\nNEW\r\n"},
        {"only the last 128 bytes are searched", old + pad(200), old + pad(72) + "\r\nNEW\r\n" + pad(121)},
    };
    for (const Case& c : cases) {
        std::string path = dir.file("append.txt");
        writeBytes(path, c.before);
        openMessageFile(run, path);
        writeFileLine(run, "NEW");
        closeMessageFile(run);
        EXPECT_EQ(readBytes(path), c.after) << c.what;
    }
}

TEST_F(MessageFileTest, ARecordReachesTheFileWholeAtItsFlush)
{
    std::string path = dir.file("record.txt");
    openMessageFile(run, path);
    writeFileLine(run, "short");
    writeFileLine(run, std::string(600, 'x'));
    EXPECT_EQ(readBytes(path), "");
    flushMessageFile(run);
    EXPECT_EQ(readBytes(path), "short\r\n" + std::string(600, 'x') + "\r\n");
    writeFileLine(run, "next");
    closeMessageFile(run);
    EXPECT_EQ(readBytes(path), "short\r\n" + std::string(600, 'x') + "\r\nnext\r\n");
}

TEST(FileNameTest, NamesAreCheckedInOrder)
{
    struct Case {
        std::string name;
        std::optional<std::string_view> message;
    };
    const Case cases[] = {
        {"", "Bad file name or number"},
        {"COM1:", "Device unavailable"},
        {"lpt3:out.txt", "Device unavailable"},
        {"Pipe:x|y", "Device unavailable"},
        {"COM3:x", "Bad file name"},
        {"ab:c", "Bad file name"},
        {"a+b", "Bad file name"},
        {"say\"hi\"", "Bad file name"},
        {"a,b", "Bad file name"},
        {"a;b", "Bad file name"},
        {"a<b>c=d", "Bad file name"},
        {"x[1]", "Bad file name"},
        {"a*.txt", "Bad file name"},
        {"a?.txt", "Bad file name"},
        {"tab\there", "Bad file name"},
        {"\x1b[2J", "Bad file name"},
        {"caf\xe9", "Bad file name"},
        {"A:MSG*", "Bad file name"},
        {"A:MSG.TXT", "Device unavailable"},
        {"msgs/NTS-1.txt", std::nullopt},
        {"COM1", std::nullopt},
        {" spaced name ", std::nullopt},
    };
    for (const Case& c : cases) {
        const Result named = checkFileName(c.name);
        EXPECT_EQ(named.ok(), !c.message) << c.name;
        EXPECT_EQ(named.words, c.message.value_or("")) << c.name;
    }
}

TEST(FileNameTest, SystemErrorsThatNoTestCanCauseAreSorted)
{
    const std::pair<int, std::string_view> cases[] = {
        {EROFS, "Permission denied"},       {EIO, "Device I/O error"},
        {EDQUOT, "Disk full"},              {ENXIO, "Device unavailable"},
        {ENODEV, "Device unavailable"},     {ENFILE, "Path/File access error"},
        {ENOMEDIUM, "Disk not ready"},      {EMEDIUMTYPE, "Disk-media error"},
    };
    for (auto [error, message] : cases) EXPECT_EQ(fileErrorMessage(Result{error}), message) << error;
}

TEST_F(MessageFileTest, RefusedNameEndsTheRunWithStatus1AndTouchesNoFile)
{
    EXPECT_EXIT(
        {
            openMessageFile(run, "");
            showEndAndExit(run);
        },
        ExitedWithCode(exitCode(ExitStatus::failure)), reportRow(4, "Bad file name or number"));
    EXPECT_EXIT(
        {
            if (chdir(dir.path.c_str()) != 0) _exit(99);
            openMessageFile(run, "a+b");
            showEndAndExit(run);
        },
        ExitedWithCode(exitCode(ExitStatus::failure)), reportRow(4, "Bad file name"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// The channel itself reports refusals as error numbers and changes nothing
// on a refusal; only the console's operations turn them into the report.
TEST_F(MessageFileTest, ChannelHandsBackTheErrorNumber)
{
    EXPECT_EQ(writeChannelLine(run.channel, "LOST").error, EBADF);
    EXPECT_EQ(flushChannel(run.channel).error, 0);
    EXPECT_EQ(closeChannel(run.channel).error, 0);
    struct Case {
        const char* what;
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"directory", dir.path.string(), EISDIR},
        {"device", "/dev/null", ENODEV},
        {"missing directory", dir.file("nodir/msg.txt"), ENOENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openChannel(run.channel, systemFiles(), c.name).error, c.error) << c.what;
        EXPECT_FALSE(channelOpen(run.channel)) << c.what;
    }
    ASSERT_EQ(openChannel(run.channel, systemFiles(), dir.file("ok.txt")).error, 0);
    EXPECT_EQ(writeChannelLine(run.channel, "KEPT").error, 0);
    EXPECT_EQ(closeChannel(run.channel).error, 0);
    EXPECT_EQ(readBytes(dir.file("ok.txt")), "KEPT\r\n");
}

// In CI the tests run as root, whom permission bits do not stop.
void dropPrivileges()
{
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(98);
}

void limitResource(int resource, rlim_t limit)
{
    rlimit r{limit, limit};
    if (setrlimit(resource, &r) != 0) _exit(97);
}

TEST_F(MessageFileTest, FileSystemRefusalsEndTheRunWithTheirMessage)
{
    writeBytes(dir.file("readonly.txt"), "OLD\r\n");
    chmod(dir.file("readonly.txt").c_str(), 0444);
    mkfifo(dir.file("fifo").c_str(), 0666);
    // Closed to writing by its mode, so that a user who is not root is
    // refused too (root is dropped to nobody in the child).
    std::filesystem::create_directory(dir.file("closed"));
    chmod(dir.file("closed").c_str(), 0555);
    struct Case {
        const char* what;
        std::function<void()> run;  // in the child
        std::string message;
    };
    const Case cases[] = {
        {"missing directory", [&] { openMessageFile(run, dir.file("nodir/msg.txt")); }, "Path not found"},
        {"a file as directory", [&] { openMessageFile(run, dir.file("readonly.txt/msg.txt")); }, "Path not found"},
        {"directory", [&] { openMessageFile(run, dir.path.string()); }, "Path/File access error"},
        {"read-only file",
         [&] {
             dropPrivileges();
             openMessageFile(run, dir.file("readonly.txt"));
         },
         "Path/File access error"},
        {"cannot be created",
         [&] {
             dropPrivileges();
             openMessageFile(run, dir.file("closed/msg.txt"));
         },
         "Path/File access error"},
        {"too many open files",
         [&] {
             limitResource(RLIMIT_NOFILE, 3);
             openMessageFile(run, dir.file("many.txt"));
         },
         "Path/File access error"},
        {"FIFO", [&] { openMessageFile(run, dir.file("fifo")); }, "Device unavailable"},
        {"character device", [&] { openMessageFile(run, "/dev/null"); }, "Device unavailable"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                c.run();
                showEndAndExit(run);
            },
            ExitedWithCode(exitCode(ExitStatus::failure)), reportRow(4, c.message))
            << c.what;
    EXPECT_EQ(readBytes(dir.file("readonly.txt")), "OLD\r\n");
}

TEST_F(MessageFileTest, FullDiskEndsTheRunWithDiskFull)
{
    std::string path = dir.file("full.txt");
    // A record that does not fit fails at its flush and leaves nothing of it.
    const std::string before[] = {"", std::string(98, 'x') + "\r\n"};
    for (const std::string& old : before) {
        writeBytes(path, old);
        EXPECT_EXIT(
            {
                openMessageFile(run, path);
                limitResource(RLIMIT_FSIZE, 105);
                writeFileLine(run, std::string(old.empty() ? 600 : 10, 'y'));
                flushMessageFile(run);
                showEndAndExit(run);
            },
            ExitedWithCode(exitCode(ExitStatus::failure)), reportRow(4, "Disk full"));
        EXPECT_EQ(readBytes(path), old);
    }
}

}  // namespace
