#include "pickup/inbox_store.h"

#include <cerrno>

#include "base/text.h"
#include "edges/file_edge.h"
#include "radiogram/message_format.h"

namespace {

Result openInbox(InboxFiles& files)
{
    if (files.opened) return {};
    files.inbox.followLinks = false;
    files.log.followLinks = false;
    if (Result r = openMessageStore(files.inbox, files.disk, files.path); !r.ok()) return r;
    if (Result r = openMessageStore(files.log, files.disk, inboxLogPathOf(files.path)); !r.ok()) return r;
    files.opened = true;
    return {};
}

Result readLog(InboxFiles& files, std::string& log)
{
    if (Result r = lockMessageStoreWithin(files.log, files.lockWaitMs, files.stop); !r.ok()) return r;
    Result r = readMessageStore(files.log, log);
    unlockMessageStore(files.log);
    return r;
}

// The archive a send of the inbox moved its messages to; empty when there
// is none (or it is no plain file, which no send writes).
std::string readArchive(const InboxFiles& files)
{
    std::string bytes;
    int fd = -1;
    if (!openPlainFileForReading(files.disk, sideFileOf(files.path, sentArchiveSuffix), fd).ok()) return bytes;
    if (!readToEnd(files.disk, fd, bytes).ok()) bytes.clear();
    (void)closeFile(files.disk, fd);
    return bytes;
}

// Where a message not in the inbox was found taken before: its line in the
// log, or its record in the archive once the inbox was sent on. Empty when
// it was not.
std::string takenBefore(InboxFiles& files, const ReadMessage& message, Result& r)
{
    std::string log;
    r = readLog(files, log);
    if (!r.ok()) return {};
    if (logHoldsLine(log, message)) return inboxLogPathOf(files.path);
    if (decideTake(readArchive(files), message.bid, inboxBody(message)) == TakeDecision::killOnly)
        return sideFileOf(files.path, sentArchiveSuffix);
    return {};
}

// The decision and the append, both under the inbox's lock. The inbox is
// not the whole record of what was taken: its messages may have been sent
// on since, and the log and the archive still tell.
Result appendUnlessHeld(InboxFiles& files, const ReadMessage& message, StoreOutcome& outcome)
{
    if (Result r = lockMessageStoreWithin(files.inbox, files.lockWaitMs, files.stop); !r.ok()) return r;
    std::string content;
    Result r = readMessageStore(files.inbox, content);
    if (r.ok()) outcome.decision = decideTake(content, message.bid, inboxBody(message));
    if (r.ok() && outcome.decision != TakeDecision::killOnly) {
        outcome.heldIn = takenBefore(files, message, r);
        if (!outcome.heldIn.empty()) outcome.decision = TakeDecision::killOnly;
    }
    if (r.ok() && outcome.decision != TakeDecision::killOnly) r = appendRecord(files.inbox, inboxRecord(message));
    unlockMessageStore(files.inbox);
    return r;
}

// A message found in the inbox already may lack its log line, when an
// earlier run was cut off between the two.
Result appendLogLine(InboxFiles& files, const ReadMessage& message, const LogFacts& facts, bool onlyIfMissing)
{
    if (Result r = lockMessageStoreWithin(files.log, files.lockWaitMs, files.stop); !r.ok()) return r;
    std::string content;
    Result r;
    if (onlyIfMissing) r = readMessageStore(files.log, content);
    if (r.ok() && !(onlyIfMissing && logHoldsLine(content, message)))
        r = appendRecord(files.log, inboxLogLine(facts, message));
    unlockMessageStore(files.log);
    return r;
}

}  // namespace

StoreOutcome storeInInbox(InboxFiles& files, const ReadMessage& message, const LogFacts& facts)
{
    StoreOutcome outcome;
    if (Result r = openInbox(files); !r.ok()) {
        outcome.error = failedTo(r, "open", files.path);
        return outcome;
    }
    if (Result r = appendUnlessHeld(files, message, outcome); !r.ok()) {
        outcome.error = failedTo(r, "store it in", files.path);
        return outcome;
    }
    const bool held = outcome.decision == TakeDecision::killOnly;
    if (Result r = appendLogLine(files, message, facts, held); !r.ok()) {
        // What is on disk, what failed, and what that means for the board.
        const std::string cannot = failedTo(r, "write", inboxLogPathOf(files.path)).describe();
        outcome.error = {r.error, r.kind,
                         (held ? "in the inbox, but " : "stored, but ") + cannot + "; left on the board"};
    }
    return outcome;
}

void closeInbox(InboxFiles& files)
{
    if (!files.opened) return;
    (void)closeMessageStore(files.inbox);
    (void)closeMessageStore(files.log);
    files.opened = false;
}
