#include "pickup/inbox_store.h"


#include <cerrno>

#include "base/text.h"
#include "edges/posix_io.h"

namespace {

std::string failure(const std::string& what, const std::string& path, const Result& result)
{
    return failedTo(inboxWords(result), what, path).describe();
}

Result openInbox(InboxFiles& files)
{
    if (files.opened) return {};
    files.inbox.followLinks = false;
    files.log.followLinks = false;
    if (Result r = openMessageStore(files.inbox, files.path); !r.ok()) return r;
    if (Result r = openMessageStore(files.log, inboxLogPathOf(files.path)); !r.ok()) return r;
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
std::string readArchive(const std::string& inboxPath)
{
    std::string bytes;
    int fd = -1;
    if (!openPlainFileForReading(inboxPath + ".sent", fd).ok()) return bytes;
    char buffer[65536];
    for (std::size_t n = 1; n != 0;) {
        if (!readSome(fd, buffer, sizeof buffer, n).ok()) break;
        bytes.append(buffer, n);
    }
    (void)closeFd(fd);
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
    if (decideTake(readArchive(files.path), message.bid, inboxBody(message)) == TakeDecision::killOnly)
        return files.path + ".sent";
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

Result inboxWords(Result result)
{
    if (!result.words.empty()) return result;
    if (result.error == ETIMEDOUT || result.kind == ResultKind::timedOut) result.words = "another program kept it locked";
    if (result.error == ELOOP) result.words = "it is a symbolic link, which is not followed";
    return result;
}

StoreOutcome storeInInbox(InboxFiles& files, const ReadMessage& message, const LogFacts& facts)
{
    StoreOutcome outcome;
    if (Result r = openInbox(files); !r.ok()) {
        outcome.error = failure("open", files.path, r);
        return outcome;
    }
    if (Result r = appendUnlessHeld(files, message, outcome); !r.ok()) {
        outcome.error = failure("store it in", files.path, r);
        return outcome;
    }
    const bool held = outcome.decision == TakeDecision::killOnly;
    if (Result r = appendLogLine(files, message, facts, held); !r.ok())
        outcome.error = (held ? std::string("in the inbox, but ") : std::string("stored, but ")) +
                        failure("write", inboxLogPathOf(files.path), r) + "; left on the board";
    return outcome;
}

void closeInbox(InboxFiles& files)
{
    if (!files.opened) return;
    (void)closeMessageStore(files.inbox);
    (void)closeMessageStore(files.log);
    files.opened = false;
}
