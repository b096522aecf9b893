// The file operations that must lose nothing, with each call of the file
// edge failed in turn: the move of delivered records to the sent archive,
// the inbox and its log, and the editor's save. A run without faults gives
// the calls; each is then failed (ENOSPC, EIO, a crash point) and the files
// are read as the next run finds them, and again once that run is done.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/message_file.h"
#include "console_fixture.h"
#include "edges/file_edge.h"
#include "pickup/inbox_store.h"
#include "picked_up.h"
#include "send/outbox.h"
#include "support/scratch_dir.h"

namespace {

using Effect = FileFault::Effect;

// The calls a run made, each as the fault that would fail it.
std::vector<FileFault> callsOf(const FaultPlan& plan)
{
    std::vector<FileFault> steps;
    std::array<int, fileCallKinds> seen{};
    for (const FileCall call : plan.trace) steps.push_back(faultAt(call, ++seen[static_cast<std::size_t>(call)], Effect::fail));
    return steps;
}

std::string describe(const FileFault& fault)
{
    static const char* const names[] = {"open", "status", "read", "write", "resize", "sync",
                                        "lock", "rename", "remove", "list", "mkdir", "resolve"};
    const char* effect = fault.effect == Effect::crash ? "crash" : fault.effect == Effect::shortWrite ? "short" : "fail";
    return std::string(names[static_cast<std::size_t>(fault.call)]) + " #" + std::to_string(fault.nth) + " " + effect +
           " errno " + std::to_string(fault.error);
}

// The failures each call is given in turn.
const std::vector<std::pair<Effect, int>> failures = {{Effect::fail, ENOSPC}, {Effect::fail, EIO}, {Effect::crash, EIO}};

// What must come out as if nothing had happened: a signal cutting short a
// call that waits (it is retried), a write that takes part of its bytes
// (the rest follows).
bool harmlessFor(Effect effect, FileCall call)
{
    if (effect == Effect::shortWrite) return call == FileCall::write;
    return call == FileCall::open || call == FileCall::read || call == FileCall::write || call == FileCall::sync ||
           call == FileCall::resize || call == FileCall::lock;
}
const std::vector<std::pair<Effect, int>> harmless = {{Effect::fail, EINTR}, {Effect::shortWrite, 0}};

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::set<std::string> namesIn(const ScratchDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.insert(entry.path().filename().string());
    return names;
}

std::string record(const std::string& zip, const std::string& text)
{
    return "ST " + zip + " @ NTSOH\r\nNTS TRAFFIC TO " + zip + "\r\n" + text + "\r\n/EX\r\n";
}

const std::string first = record("45001", "FIRST");
const std::string second = record("45002", "SECOND");
const std::string third = record("45003", "THIRD");
const std::string earlier = record("45000", "EARLIER");

// A message file of three records, two of them delivered, and an archive
// holding an earlier one.
struct Outbox {
    ScratchDir dir;
    std::string file = dir.file("MSGS.TXT");
    std::string archive = archivePathOf(file);
    const std::vector<std::string> delivered = {first, third};
    Outbox()
    {
        writeBytes(file, first + second + third);
        writeBytes(archive, earlier);
    }
    OutboxResult commit(const FileEdge& disk) { return commitDelivered(disk, file, delivered, 5000, nullptr); }
};

TEST(FileFaultsTest, EachStepOfTheArchiveMoveFailedLeavesEveryRecordInFileOrArchive)
{
    FaultPlan clean;
    Outbox reference;
    ASSERT_TRUE(reference.commit(faultyFiles(clean)).status.ok());
    const std::string fileAfter = readBytes(reference.file);
    const std::string archiveAfter = readBytes(reference.archive);
    ASSERT_EQ(fileAfter, second);
    ASSERT_EQ(archiveAfter, earlier + first + third);
    const std::set<std::string> namesAfter = namesIn(reference.dir);

    for (FileFault step : callsOf(clean)) {
        for (const auto& [effect, error] : failures) {
            step.effect = effect;
            step.error = error;
            SCOPED_TRACE(describe(step));
            Outbox outbox;
            FaultPlan plan;
            plan.faults = {step};
            (void)outbox.commit(faultyFiles(plan));
            // As the next send finds it: every record in the file or the
            // archive, whole, the one not delivered in the file alone.
            const std::string file = readBytes(outbox.file);
            const std::string archive = readBytes(outbox.archive);
            EXPECT_EQ(occurrences(file, second), 1u);
            EXPECT_EQ(occurrences(archive, second), 0u);
            for (const std::string& moved : outbox.delivered) EXPECT_GE(occurrences(file + archive, moved), 1u);
            EXPECT_EQ(occurrences(archive, earlier), 1u);
            if (effect != Effect::crash) {
                EXPECT_EQ(namesIn(outbox.dir), namesAfter);
            }
            // The next send clears what a cut-off rewrite left, finds the
            // board holding what it took, and moves it again.
            EXPECT_TRUE(clearStaleTemporaries(systemFiles(), outbox.file, file).empty());
            EXPECT_TRUE(outbox.commit(systemFiles()).status.ok());
            EXPECT_EQ(readBytes(outbox.file), fileAfter);
            EXPECT_EQ(readBytes(outbox.archive), archiveAfter);
            EXPECT_EQ(namesIn(outbox.dir), namesAfter);
        }
        for (const auto& [effect, error] : harmless) {
            if (!harmlessFor(effect, step.call)) continue;
            step.effect = effect;
            step.error = error;
            SCOPED_TRACE(describe(step));
            Outbox outbox;
            FaultPlan plan;
            plan.faults = {step};
            EXPECT_TRUE(outbox.commit(faultyFiles(plan)).status.ok());
            EXPECT_EQ(readBytes(outbox.file), fileAfter);
            EXPECT_EQ(readBytes(outbox.archive), archiveAfter);
        }
    }
}

// An inbox holding one earlier message, and the message to store.
struct Inbox {
    ScratchDir dir;
    std::string path = dir.file("INBOX.TXT");
    ReadMessage message = pickedUpMessage({"7 R N0CALL 2 ANYTOWN OH", "HELLO"});
    LogFacts facts{"2026-12-25T09:07:41Z", "127.0.0.1:6300", 99};
    Inbox() { writeBytes(path, earlier); }
    StoreOutcome store(const FileEdge& disk)
    {
        InboxFiles files{disk, path, 5000, nullptr, {}, {}, false};
        StoreOutcome outcome = storeInInbox(files, message, facts);
        closeInbox(files);
        return outcome;
    }
};

TEST(FileFaultsTest, EachStepOfTheInboxStoreFailedStoresTheMessageOnceWhenTried)
{
    FaultPlan clean;
    Inbox reference;
    ASSERT_TRUE(reference.store(faultyFiles(clean)).error.ok());
    const std::string inboxAfter = readBytes(reference.path);
    const std::string logAfter = readBytes(inboxLogPathOf(reference.path));
    const std::string stored = inboxRecord(reference.message);
    ASSERT_EQ(inboxAfter, earlier + stored);
    ASSERT_EQ(logAfter, inboxLogLine(reference.facts, reference.message));

    for (FileFault step : callsOf(clean)) {
        for (const auto& [effect, error] : failures) {
            step.effect = effect;
            step.error = error;
            SCOPED_TRACE(describe(step));
            Inbox inbox;
            FaultPlan plan;
            plan.faults = {step};
            const StoreOutcome outcome = inbox.store(faultyFiles(plan));
            // Whole or not at all, and the earlier message kept; a failure
            // is reported, so the message stays on the board.
            const std::string held = readBytes(inbox.path);
            EXPECT_TRUE(held == earlier || held == inboxAfter) << held;
            const std::string log = readBytes(inboxLogPathOf(inbox.path));
            EXPECT_TRUE(log.empty() || log == logAfter) << log;
            if (effect == Effect::crash || held != inboxAfter || log != logAfter) {
                EXPECT_FALSE(outcome.error.ok());
            }
            // The next pickup takes it again: stored once, logged once.
            EXPECT_TRUE(inbox.store(systemFiles()).error.ok());
            EXPECT_EQ(readBytes(inbox.path), inboxAfter);
            EXPECT_EQ(readBytes(inboxLogPathOf(inbox.path)), logAfter);
        }
        for (const auto& [effect, error] : harmless) {
            if (!harmlessFor(effect, step.call)) continue;
            step.effect = effect;
            step.error = error;
            SCOPED_TRACE(describe(step));
            Inbox inbox;
            FaultPlan plan;
            plan.faults = {step};
            EXPECT_TRUE(inbox.store(faultyFiles(plan)).error.ok());
            EXPECT_EQ(readBytes(inbox.path), inboxAfter);
            EXPECT_EQ(readBytes(inboxLogPathOf(inbox.path)), logAfter);
        }
    }
}

// The editor's save: the file opened, the record's lines written and
// flushed. A failure ends the run through the fatal report, which writes
// the unsaved record to the recovery file.
struct Save {
    ScriptedConsole con;
    ScratchDir dir;
    std::string path = dir.file("MSGS.TXT");
    explicit Save(FaultPlan& plan)
    {
        writeBytes(path, earlier);
        con.run.disk = faultyFiles(plan);
        con.type("xy");  // one key for the type-ahead the report drops, one for its wait
        con.run.unsavedWork = [] { return first; };
    }
    void run()
    {
        openMessageFile(con.run, path);
        writeFileLine(con.run, "ST 45001 @ NTSOH");
        writeFileLine(con.run, "NTS TRAFFIC TO 45001");
        writeFileLine(con.run, "FIRST");
        writeFileLine(con.run, "/EX");
        flushMessageFile(con.run);
        closeChannelQuietly(con.run.channel);
    }
};

TEST(FileFaultsTest, EachStepOfTheSaveFailedLeavesTheMessageInTheFileOrTheRecoveryFile)
{
    FaultPlan clean;
    {
        Save save(clean);
        save.run();
        ASSERT_FALSE(endDecided(save.con.run.end));
        ASSERT_EQ(readBytes(save.path), earlier + first);
    }
    for (FileFault step : callsOf(clean)) {
        for (const int error : {ENOSPC, EIO}) {
            step.error = error;
            SCOPED_TRACE(describe(step));
            FaultPlan plan;
            plan.faults = {step};
            Save save(plan);
            save.run();
            const std::string file = readBytes(save.path);
            const std::string recovered = readBytes(save.path + ".save");
            if (endDecided(save.con.run.end)) {
                EXPECT_EQ(file, earlier);
                EXPECT_EQ(recovered, first);
            } else {
                EXPECT_EQ(file, earlier + first);
                EXPECT_EQ(recovered, "");
            }
        }
    }
}

}  // namespace
