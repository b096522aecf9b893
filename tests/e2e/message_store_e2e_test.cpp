// Saves through the real program while other things touch the message
// file: a second copy saving in turn, the file moved aside or deleted, a
// save that does not fit, and unsaved work at a hangup, a termination or
// a failure.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

// The message numbers of the file's records, in file order.
std::vector<std::string> recordNumbers(const FileRecords& file)
{
    std::vector<std::string> numbers;
    // The number is the first word of a record's third line: "7 R N0CALL ..." gives "7". A record
    // of fewer than three lines gives "?", so a comparison fails on it instead of indexing past
    // its end.
    for (const auto& record : file.records) numbers.push_back(record.size() > 2 ? record[2].substr(0, record[2].find(' ')) : "?");
    return numbers;
}

FileRecords recordsOf(const Session& s, const std::string& name)
{
    // A file that is not there is read as the text "missing", which holds no CR LF: the result has
    // `ok` false and no records. An empty file would give no records too, but with `ok` true.
    return readRecords(s.fileBytes(name).value_or("missing"));
}

// The note the program leaves on standard error (the terminal here) once
// the terminal is restored.
std::string recoveryNote(const std::string& name)
{
    return "tarvo: the unsaved message was written to " + name;
}

// Each copy counts its own message numbers up by one per save, so the numbers tell who wrote which
// record: 7 and 8 come from `a`, 50 and 51 from `b`.
TEST(MessageStoreE2eTest, TwoCopiesOnOneFileSavingInTurnKeepEveryRecordInOrder)
{
    Session a, b;
    ASSERT_TRUE(a.writeFile("msgs.txt", "B\r\n"));  // an earlier run logged off
    ASSERT_NO_FATAL_FAILURE(reachMenu(a));
    // The full path makes `b` work on the file in `a`'s directory; a bare "msgs.txt" would name a
    // file of its own.
    ASSERT_NO_FATAL_FAILURE(reachMenu(b, {.messageNumber = "50", .fileName = a.directory() + "/msgs.txt"}));
    ASSERT_NO_FATAL_FAILURE(fillHeaderForm(a));
    ASSERT_NO_FATAL_FAILURE(fillHeaderForm(b));
    ASSERT_NO_FATAL_FAILURE(saveMessage(a));
    ASSERT_NO_FATAL_FAILURE(saveMessage(b));
    // The form is not filled again: the same message is saved a second time and gets the next
    // number, 8.
    ASSERT_NO_FATAL_FAILURE(saveMessage(a));
    ASSERT_NO_FATAL_FAILURE(leaveProgram(a, "B"));
    // The file now ends with the "B" line `a` left behind, so this save has to put its record in
    // that line's place.
    ASSERT_NO_FATAL_FAILURE(saveMessage(b));
    ASSERT_NO_FATAL_FAILURE(leaveProgram(b, "B"));

    const std::string bytes = a.fileBytes("msgs.txt").value_or("");
    const FileRecords file = readRecords(bytes);
    ASSERT_TRUE(file.ok) << file.problem << "\n" << bytes;
    EXPECT_EQ(recordNumbers(file), (std::vector<std::string>{"7", "50", "8", "51"}));
    // Three log-off lines were written in all, by the earlier run, `a` and `b`; each is written
    // over by the next record, and the last one alone remains.
    EXPECT_EQ(file.logOffLines, 1);
    EXPECT_TRUE(bytes.ends_with("/EX\r\nB\r\n")) << bytes;
}

TEST(MessageStoreE2eTest, SavesFollowTheNameWhenTheFileIsMovedAsideOrDeleted)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    ASSERT_NO_FATAL_FAILURE(fillHeaderForm(s));
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
    const std::string dir = s.directory() + "/";
    ASSERT_EQ(std::rename((dir + "msgs.txt").c_str(), (dir + "uploaded.txt").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
    // A save through a descriptor still open on the renamed file would have put 8 in here as well.
    EXPECT_EQ(recordNumbers(recordsOf(s, "uploaded.txt")), std::vector<std::string>{"7"});
    EXPECT_EQ(recordNumbers(recordsOf(s, "msgs.txt")), std::vector<std::string>{"8"});

    ASSERT_EQ(std::remove((dir + "msgs.txt").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s, "B"));
    // The new file has to begin with its record: a write at an offset remembered from the deleted
    // file would leave zero bytes in front.
    EXPECT_EQ(s.fileBytes("msgs.txt").value_or("").substr(0, 3), "ST ");
    const FileRecords file = recordsOf(s, "msgs.txt");
    EXPECT_EQ(recordNumbers(file), std::vector<std::string>{"9"});
    EXPECT_EQ(file.logOffLines, 1);
    EXPECT_EQ(recordNumbers(recordsOf(s, "uploaded.txt")), std::vector<std::string>{"7"});
}

TEST(MessageStoreE2eTest, ASaveThatDoesNotFitLeavesTheFileAsItWasAndTheMessageInARecoveryFile)
{
    // Log-off line and padding: the save writes over both before it fails.
    std::string before;
    for (int i = 0; i < 8; ++i) before += "ST 02134 @ NTSOH \r\nNTS TRAFFIC TO 02134 \r\nOLD " + std::to_string(i) + "\r\n/EX\r\n";
    before += "B\r\n\x1A\x1A";
    Session s;
    ASSERT_TRUE(s.writeFile("msgs.txt", before));
    // The old records take 8 * 54 = 432 bytes, the log-off line and padding 5, so the limit is 437
    // + 40 = 477. Written from 432 on, the new record has 45 bytes of room; its first two lines
    // take 42, and the write breaks off within the third.
    ASSERT_NO_FATAL_FAILURE(saveUnderFileSizeLimit(s, before.size() + 40));
    EXPECT_EQ(pressKeysUntilExit(s), exitedWith(1)) << s.screenDump();
    // The old bytes include the log-off line and both padding bytes, so cutting the file back to
    // its last record is not enough to pass.
    EXPECT_EQ(s.fileBytes("msgs.txt"), before);
    // The message itself is smaller than the limit: it is kept aside.
    const FileRecords saved = recordsOf(s, "msgs.txt.save");
    ASSERT_TRUE(saved.ok) << saved.problem;
    EXPECT_EQ(recordNumbers(saved), std::vector<std::string>{"7"});
    EXPECT_NE(s.rawOutput().rfind(recoveryNote("msgs.txt.save")), std::string::npos);
}

TEST(MessageStoreE2eTest, HangupOrTerminationAddsUnsavedWorkToTheRecoveryFile)
{
    const struct {
        const char* what;
        int signal;
        bool saveFirst;
        bool editAfterSave;
        bool earlierRecovery;
        const char* expected;  // the recovery file written, or "" for none
    } cases[] = {
        {"never saved, hangup in the editor", SIGHUP, false, true, false, "msgs.txt.save"},
        {"changed after the save, an earlier recovery file", SIGTERM, true, true, true, "msgs.txt.save"},
        {"nothing changed since the save", SIGHUP, true, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        if (c.earlierRecovery) {
            ASSERT_TRUE(s.writeFile("msgs.txt.save", "EARLIER\r\n"));
        }
        ASSERT_NO_FATAL_FAILURE(reachMenu(s));
        ASSERT_NO_FATAL_FAILURE(fillHeaderForm(s));
        if (c.saveFirst) {
            ASSERT_NO_FATAL_FAILURE(saveMessage(s));
        }
        ASSERT_NO_FATAL_FAILURE(openEditor(s));
        if (c.editAfterSave) {
            s.type("HALF A LINE");
            ASSERT_TRUE(s.waitForRow(2, "HALF A LINE")) << s.screenDump();
        }
        const std::string fileBefore = s.fileBytes("msgs.txt").value_or("missing");
        kill(s.pid(), c.signal);
        EXPECT_EQ(s.waitForExit(), exitedWith(128 + c.signal)) << s.screenDump();
        EXPECT_EQ(s.fileBytes("msgs.txt"), fileBefore);
        const std::string expected = c.expected;
        if (expected.empty()) {
            EXPECT_EQ(s.fileNames(), std::vector<std::string>{"msgs.txt"});
            EXPECT_EQ(s.rawOutput().find("tarvo:"), std::string::npos);
            continue;
        }
        std::string saved = s.fileBytes(expected).value_or("");
        // Records are added to the recovery file; what it held stays.
        if (c.earlierRecovery) {
            EXPECT_TRUE(saved.starts_with("EARLIER\r\n")) << saved;
            saved.erase(0, std::string("EARLIER\r\n").size());
        }
        const FileRecords file = readRecords(saved);
        ASSERT_TRUE(file.ok) << file.problem << "\n" << saved;
        ASSERT_EQ(file.records.size(), 1u) << saved;
        EXPECT_EQ(file.records[0][0], "ST 02134 @ NTSOH ");
        EXPECT_EQ(recordNumbers(file), std::vector<std::string>{c.saveFirst ? "8" : "7"});
        EXPECT_NE(saved.find("\r\nHALF A LINE "), std::string::npos) << saved;
        // Named after the terminal's leave sequence, so it stays readable.
        const std::string& raw = s.rawOutput();
        const std::size_t note = raw.rfind(recoveryNote(expected));
        ASSERT_NE(note, std::string::npos) << raw.substr(raw.size() > 300 ? raw.size() - 300 : 0);
        EXPECT_GT(note, raw.rfind("\x1b[?25h"));
    }
}

}  // namespace

namespace {

// A small file system of its own under `folder`, for a disk that fills up;
// unmounted (lazily, in case something still holds it) at the end.
struct SmallDisk {
    std::string folder;
    bool mounted = false;
    explicit SmallDisk(std::string at) : folder(std::move(at))
    {
        mkdir(folder.c_str(), 0700);
        mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk()
    {
        if (mounted) umount2(folder.c_str(), MNT_DETACH);
    }
    // Fills what is left with one file.
    void fill() const
    {
        const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, block.data(), 1) > 0) {
        }
        close(fd);
    }
};

}  // namespace

// The unsaved message survives the ends that find it: a save on a full
// disk (the recovery file beside the message file cannot take it either)
// and leaving through the menu or a break before the save. The note names
// the file.
TEST(MessageStoreE2eTest, UnsavedMessageKeptWholeAtAFullDiskALeaveOrABreak)
{
    enum class End { fullDisk, leaving, breaking };
    struct Case {
        const char* what;
        End end;
        const char* recovery;  // where the message is kept, relative to the working folder
    };
    const Case cases[] = {
        {"leaving before the save", End::leaving, "disk/msgs.txt.save"},
        {"a break before the save", End::breaking, "disk/msgs.txt.save"},
        {"a save on a full disk", End::fullDisk, "state/tarvo/msgs.txt.save"},  // last: it may be skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        SmallDisk disk(s.directory() + "/disk");
        const bool fullDisk = c.end == End::fullDisk;
        if (fullDisk && !disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        ASSERT_TRUE(s.writeFile("disk/msgs.txt", ""));
        SessionOptions options;
        options.env = {{"XDG_STATE_HOME", s.directory() + "/state"}, {"TMPDIR", s.directory()}};
        SetupAnswers answers;
        answers.fileName = "disk/msgs.txt";
        ASSERT_NO_FATAL_FAILURE(reachMenu(s, answers, options));
        ASSERT_NO_FATAL_FAILURE(fillHeaderForm(s));
        ASSERT_NO_FATAL_FAILURE(enterText(s, "HAPPY BIRTHDAY"));
        if (fullDisk) {
            disk.fill();
            s.type("3\r");
            ASSERT_TRUE(s.waitForText("(S)ave to disk file")) << s.screenDump();
            s.type("S");
            ASSERT_TRUE(s.waitForText("Disk full")) << s.screenDump();
            EXPECT_EQ(pressKeysUntilExit(s), exitedWith(1)) << s.screenDump();
        } else if (c.end == End::leaving) {
            ASSERT_NO_FATAL_FAILURE(leaveProgram(s));
        } else {
            s.type(keys::ctrl('c'));
            ASSERT_TRUE(s.waitForText("*Break*")) << s.screenDump();
            EXPECT_EQ(pressKeysUntilExit(s), exitedWith(130)) << s.screenDump();
        }
        EXPECT_EQ(s.fileBytes("disk/msgs.txt"), "");
        const FileRecords kept = recordsOf(s, c.recovery);
        ASSERT_TRUE(kept.ok) << kept.problem;
        ASSERT_EQ(kept.records.size(), 1u);
        EXPECT_EQ(recordNumbers(kept), std::vector<std::string>{"7"});
        EXPECT_NE(s.fileBytes(c.recovery).value_or("").find("\r\nHAPPY BIRTHDAY "), std::string::npos);
        if (fullDisk) {
            EXPECT_FALSE(s.fileBytes("disk/msgs.txt.save").has_value());
        }
        // One line, after the terminal is restored.
        const std::string& raw = s.rawOutput();
        const std::string named = fullDisk ? s.directory() + "/" + c.recovery : c.recovery;
        EXPECT_TRUE(raw.ends_with(recoveryNote(named) + "\r\n")) << raw.substr(raw.size() > 200 ? raw.size() - 200 : 0);
    }
}
