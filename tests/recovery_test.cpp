// Tests of the recovery of unsaved work at an abrupt end: the note left for
// standard error names the recovery file, or says why none could be written.
#include <gtest/gtest.h>

#include "console/message_file.h"
#include "console/recovery.h"
#include "edges/file_channel.h"
#include "end_fixture.h"

namespace {

std::string unsavedRecord() { return "ST 45000 @ NTSOH\r\n/EX\r\n"; }
std::string nothingUnsaved() { return {}; }

// In a child: the message file in `directory`, the recovery, then the end,
// which writes the note after restoring the terminal.
[[noreturn]] void recoverAndEnd(const std::string& directory, UnsavedWorkSource source, bool removeDirectory)
{
    Run run;
    openMessageFile(run, directory + "/MSGS.TXT");
    // Nowhere else to go: the one place a recovery file may be is beside it.
    setenv("XDG_STATE_HOME", "/dev/null/state", 1);
    setenv("TMPDIR", "/dev/null/tmp", 1);
    if (removeDirectory) std::filesystem::remove_all(directory);
    setUnsavedWorkSource(run, source);
    saveUnsavedWork(run);
    endProgram(run, exitForSignal(1));
}

TEST(RecoveryTest, NoteNamesTheRecoveryFileOrSaysWhyThereIsNone)
{
    ScratchDir dir;
    const std::string path = dir.file("MSGS.TXT");
    EXPECT_EXIT(recoverAndEnd(dir.path.string(), unsavedRecord, false), ::testing::ExitedWithCode(129),
                "tarvo: the unsaved message was written to " + path + ".save\n");
    EXPECT_EQ(readBytes(path + ".save"), unsavedRecord());
    EXPECT_EQ(readBytes(path), "");

    EXPECT_EXIT(recoverAndEnd(dir.path.string(), nothingUnsaved, false), ::testing::ExitedWithCode(129), "");
    EXPECT_FALSE(std::filesystem::exists(path + ".save.1"));

    ScratchDir gone;
    EXPECT_EXIT(recoverAndEnd(gone.path.string(), unsavedRecord, true), ::testing::ExitedWithCode(129),
                "tarvo: the unsaved message could not be written to a recovery file: No such file or directory\n");
}

}  // namespace
