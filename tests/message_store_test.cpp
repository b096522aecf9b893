// Tests of the message file on disk: where an append lands for each kind of
// file ending, the lock shared by copies of the program, following the
// name, putting the file back after a failed write, the whole-file rewrite
// and the recovery file.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include "edges/message_store.h"
#include "end_fixture.h"

namespace {

std::string pad(std::size_t n) { return std::string(n, '\x1A'); }

const std::string record = "ST 45000 @ NTSOH\r\n/EX\r\n";

class MessageStoreTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string path = dir.file("MSGS.TXT");
    MessageStore store;
    void TearDown() override { (void)closeMessageStore(store); }

    void open()
    {
        ASSERT_EQ(openMessageStore(store, systemFiles(), path).error, 0);
    }
};

TEST_F(MessageStoreTest, OneSaveLandsByTheFileEnding)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // once `record` is appended
    };
    const std::string old = "OLD\r\n";
    const std::string longLine(5000, 'x');
    std::string emptyLines;
    while (emptyLines.size() + 2 < appendTailLength) emptyLines += "\r\n";
    const Case cases[] = {
        {"empty file", "", record},
        {"CR LF", old, old + record},
        {"no line end", "OLD", "OLD\r\n" + record},
        {"a lone CR", "OLD\r", "OLD\r\n" + record},
        {"a bare LF counts as a line end", "OLD\n", "OLD\n" + record},
        {"one 0x1A is written over", old + pad(1), old + record},
        {"a 0x1A run is written over from its first byte", old + pad(3), old + record},
        {"padding longer than the record stays behind it", old + pad(40), old + record + pad(40 - record.size())},
        {"padding after a line with no end", "OLD" + pad(2), "OLD\r\n" + record},
        {"a 0x1A followed by text is kept", old + pad(1) + "MORE\r\n", old + pad(1) + "MORE\r\n" + record},
        {"only the last 128 bytes hold padding", old + pad(200), old + pad(72) + "\r\n" + record + pad(128 - 2 - record.size())},
        {"log-off line stays last", old + "B\r\n", old + record + "B\r\n"},
        {"log-off in lower case, with blanks", old + " b \r\n", old + record + " b \r\n"},
        {"BYE logs off too", old + "Bye\r\n", old + record + "Bye\r\n"},
        {"log-off with 0x1A padding", old + "B\r\n" + pad(2), old + record + "B\r\n"},
        {"log-off with no line end", old + "B", old + record + "B"},
        {"two log-off lines and an empty line", old + "\r\nB\r\nB\r\n\r\n", old + "\r\n" + record + "B\r\nB\r\n\r\n"},
        {"a log-off line alone", "B\r\n", record + "B\r\n"},
        {"B inside the file is not at the end", "B\r\n" + old, "B\r\n" + old + record},
        {"BX is no log-off line", old + "BX\r\n", old + "BX\r\n" + record},
        {"a long file ending in a log-off line", longLine + "\r\nB\r\n", longLine + "\r\n" + record + "B\r\n"},
        // The tail read starts inside the line "AB ": its piece "B " is no log-off line.
        {"a line cut by the tail", "AB " + emptyLines, "AB " + emptyLines + record},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.before);
        open();
        EXPECT_EQ(appendRecord(store, record).error, 0) << c.what;
        EXPECT_EQ(readBytes(path), c.after) << c.what;
    }
}

TEST_F(MessageStoreTest, LogOffLineIsAddedOnlyWhenTheFileDoesNotEndWithOne)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "B\r\n"},
        {"/EX\r\n", "/EX\r\nB\r\n"},
        {"/EX", "/EX\r\nB\r\n"},
        {"/EX\r\n" + pad(3), "/EX\r\nB\r\n"},
        {"/EX\r\nB\r\n", "/EX\r\nB\r\n"},
        {"/EX\r\nb\r\n" + pad(3), "/EX\r\nb\r\n" + pad(3)},
    };
    for (const auto& [before, after] : cases) {
        writeBytes(path, before);
        open();
        EXPECT_EQ(appendLogOffLine(store, "B\r\n").error, 0);
        EXPECT_EQ(readBytes(path), after) << before;
    }
}

TEST_F(MessageStoreTest, TwoCopiesSavingInTurnKeepEveryRecordInOrder)
{
    MessageStore other;
    // Both copies open the file holding `before`, then save A1, B1, A2 in turn.
    const auto saveInTurn = [&](const std::string& before) {
        writeBytes(path, before);
        open();
        ASSERT_EQ(openMessageStore(other, systemFiles(), path).error, 0);
        EXPECT_EQ(appendRecord(store, "A1\r\n").error, 0);
        EXPECT_EQ(appendRecord(other, "B1\r\n").error, 0);
        EXPECT_EQ(appendRecord(store, "A2\r\n").error, 0);
    };
    ASSERT_NO_FATAL_FAILURE(saveInTurn(""));
    EXPECT_EQ(readBytes(path), "A1\r\nB1\r\nA2\r\n");

    ASSERT_NO_FATAL_FAILURE(saveInTurn("B\r\n"));
    // Another program shortens the file: the next save goes to the new end.
    ASSERT_EQ(truncate(path.c_str(), 4), 0);
    EXPECT_EQ(appendRecord(other, "B2\r\n").error, 0);
    EXPECT_EQ(readBytes(path), "A1\r\nB2\r\n");
    (void)closeMessageStore(other);
}

TEST_F(MessageStoreTest, SaveWaitsForTheLockHolder)
{
    MessageStore holder;
    open();
    ASSERT_EQ(openMessageStore(holder, systemFiles(), path).error, 0);
    ASSERT_EQ(lockMessageStore(holder).error, 0);
    int waiterError = -1;
    std::thread waiter([&] { waiterError = appendRecord(store, "SECOND\r\n").error; });
    EXPECT_EQ(appendRecord(holder, "FIRST\r\n").error, 0);  // under the lock it holds
    unlockMessageStore(holder);
    waiter.join();
    EXPECT_EQ(waiterError, 0);
    EXPECT_EQ(readBytes(path), "FIRST\r\nSECOND\r\n");
    (void)closeMessageStore(holder);
}

TEST_F(MessageStoreTest, EachSaveFollowsTheName)
{
    writeBytes(path, "OLD\r\n");
    open();
    ASSERT_EQ(rename(path.c_str(), dir.file("SENT.TXT").c_str()), 0);
    EXPECT_EQ(appendRecord(store, "R1\r\n").error, 0);
    EXPECT_EQ(readBytes(dir.file("SENT.TXT")), "OLD\r\n");
    EXPECT_EQ(readBytes(path), "R1\r\n");

    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(appendRecord(store, "R2\r\n").error, 0);
    EXPECT_EQ(readBytes(path), "R2\r\n");

    writeBytes(dir.file("NEW.TXT"), "NEW\r\n");
    ASSERT_EQ(rename(dir.file("NEW.TXT").c_str(), path.c_str()), 0);
    EXPECT_EQ(appendRecord(store, "R3\r\n").error, 0);
    EXPECT_EQ(readBytes(path), "NEW\r\nR3\r\n");

    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(appendRecord(store, "R4\r\n").error, EISDIR);
}

TEST_F(MessageStoreTest, OpenRefusesWhatIsNoPlainFile)
{
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0666), 0);
    const std::pair<std::string, int> cases[] = {
        {dir.path.string(), EISDIR},
        {dir.file("fifo"), ENODEV},
        {"/dev/null", ENODEV},
        {dir.file("nodir/MSGS.TXT"), ENOENT},
    };
    for (const auto& [name, error] : cases) EXPECT_EQ(openMessageStore(store, systemFiles(), name).error, error) << name;
    EXPECT_EQ(openMessageStore(store, systemFiles(), path).error, 0);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// In a child: a save that hits a file size limit must fail with EFBIG.
[[noreturn]] void saveWithSizeLimit(MessageStore& store, const std::string& path, rlim_t limit)
{
    if (!openMessageStore(store, systemFiles(), path).ok()) _exit(2);
    rlimit size{};
    if (getrlimit(RLIMIT_FSIZE, &size) != 0) _exit(3);
    size.rlim_cur = limit;  // the hard limit stays: any user may lower the soft one
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(3);
    _exit(appendRecord(store, record).error == EFBIG ? 0 : 1);
}

TEST_F(MessageStoreTest, FailedSaveLeavesTheFileAsItWas)
{
    // The limit falls inside the record, after the bytes written over.
    const std::string cases[] = {"OLD\r\n", "OLD", "OLD\r\nB\r\n" + pad(3), "OLD\r\n" + pad(2)};
    for (const std::string& before : cases) {
        writeBytes(path, before);
        EXPECT_EXIT(saveWithSizeLimit(store, path, before.size() + 4), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(readBytes(path), before);
    }
}

TEST_F(MessageStoreTest, RewriteReplacesTheFileUnderTheLockAndWaitersFollow)
{
    writeBytes(path, "OLD\r\nKEEP\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    MessageStore editor;
    open();
    ASSERT_EQ(openMessageStore(editor, systemFiles(), path).error, 0);
    ASSERT_EQ(lockMessageStore(store).error, 0);
    int editorError = -1;
    std::thread save([&] { editorError = appendRecord(editor, "NEW\r\n").error; });
    std::string content;
    ASSERT_EQ(readMessageStore(store, content).error, 0);
    EXPECT_EQ(content, "OLD\r\nKEEP\r\n");
    ASSERT_EQ(rewriteMessageStore(store, "KEEP\r\n").error, 0);
    EXPECT_TRUE(store.locked);
    EXPECT_EQ(readBytes(path), "KEEP\r\n");
    unlockMessageStore(store);
    save.join();
    EXPECT_EQ(editorError, 0);
    EXPECT_EQ(readBytes(path), "KEEP\r\nNEW\r\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    (void)closeMessageStore(editor);
    EXPECT_EQ(rewriteMessageStore(editor, "X").error, EBADF);  // nothing locked
}

// Read into bytes of its own, a small file and one large enough for its
// memory to be faulted in on several threads come back whole.
TEST_F(MessageStoreTest, WholeFileIntoBytesOfItsOwn)
{
    for (const std::size_t size : {std::size_t{0}, record.size(), std::size_t{17} << 20}) {
        std::string bytes;
        for (int n = 0; bytes.size() < size; ++n) bytes += "K " + std::to_string(n) + "\r\n";  // each part differs
        bytes.resize(size);
        writeBytes(path, bytes);
        open();
        FileBytes read;
        ASSERT_EQ(readMessageStore(store, read).error, 0);
        EXPECT_TRUE(read.view() == bytes) << size;
        (void)closeMessageStore(store);
    }
}

TEST_F(MessageStoreTest, RecoveryFileBesideTheMessageFileOnlyGrows)
{
    writeBytes(path, "OLD\r\n");
    std::string name;
    ASSERT_EQ(writeRecoveryFile(systemFiles(), path, "FIRST\r\n", name).error, 0);
    EXPECT_EQ(name, path + ".save");
    ASSERT_EQ(writeRecoveryFile(systemFiles(), path, "SECOND\r\n", name).error, 0);
    EXPECT_EQ(name, path + ".save");
    EXPECT_EQ(readBytes(path + ".save"), "FIRST\r\nSECOND\r\n");
    EXPECT_EQ(readBytes(path), "OLD\r\n");
    struct stat info {};
    ASSERT_EQ(stat((path + ".save").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

std::string ownFolder() { return "tmp/tarvo-" + std::to_string(geteuid()); }

// Where the file beside the message file cannot be written, the record
// goes to the user's state folder, then to a folder of the user's own in
// the temporary folder; a link or a folder others may enter is never used.
TEST(RecoveryPlacesTest, FirstPlaceThatTakesTheRecordWhole)
{
    struct Case {
        const char* what;
        void (*prepare)(const ScratchDir& dir);
        const char* stateHome;  // relative to the scratch folder
        const char* expected;   // the file written, relative to it; "" for none
        bool fullDisk = false;  // the first write fails: the disk beside the message file is full
    };
    const Case cases[] = {
        {"beside the message file", [](const ScratchDir&) {}, "state", "msgs/MSGS.TXT.save"},
        {"a full disk beside it", [](const ScratchDir&) {}, "state", "state/tarvo/MSGS.TXT.save", true},
        {"its folder is gone", [](const ScratchDir& d) { std::filesystem::remove(d.file("msgs")); }, "state/deep",
         "state/deep/tarvo/MSGS.TXT.save"},
        {"a link beside it is not followed",
         [](const ScratchDir& d) { std::filesystem::create_symlink(d.file("elsewhere"), d.file("msgs/MSGS.TXT.save")); },
         "state", "state/tarvo/MSGS.TXT.save"},
        {"no state folder either",
         [](const ScratchDir& d) {
             std::filesystem::remove(d.file("msgs"));
             writeBytes(d.file("plain"), "");
         },
         "plain", "tmp/OWN/MSGS.TXT.save"},
        {"an own folder that others may enter is refused",
         [](const ScratchDir& d) {
             std::filesystem::remove(d.file("msgs"));
             writeBytes(d.file("plain"), "");
             std::filesystem::create_directory(d.file(ownFolder()));
             chmod(d.file(ownFolder()).c_str(), 0755);
         },
         "plain", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::filesystem::create_directory(dir.file("msgs"));
        std::filesystem::create_directory(dir.file("tmp"));
        c.prepare(dir);
        setenv("XDG_STATE_HOME", dir.file(c.stateHome).c_str(), 1);
        setenv("TMPDIR", dir.file("tmp").c_str(), 1);
        std::string name;
        FaultPlan plan;
        if (c.fullDisk) plan.faults = {faultAt(FileCall::write, 1, FileFault::Effect::fail, ENOSPC)};
        const Result written = writeRecoveryFile(faultyFiles(plan), dir.file("msgs/MSGS.TXT"), record, name);
        unsetenv("XDG_STATE_HOME");
        unsetenv("TMPDIR");
        std::string expected = c.expected;
        if (const std::size_t own = expected.find("tmp/OWN"); own != std::string::npos) expected.replace(own, 7, ownFolder());
        EXPECT_EQ(written.ok(), !expected.empty());
        if (expected.empty()) continue;
        EXPECT_EQ(name, dir.file(expected));
        EXPECT_EQ(readBytes(dir.file(expected)), record);
        EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
        EXPECT_EQ(std::filesystem::exists(dir.file("msgs/MSGS.TXT.save")), expected == "msgs/MSGS.TXT.save");
        struct stat info {};
        ASSERT_EQ(stat(std::filesystem::path(name).parent_path().c_str(), &info), 0);
        if (expected.starts_with("tmp/")) {
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

}  // namespace
