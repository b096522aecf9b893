#include "pickup/inbox_store.h"


#include "base/text.h"

namespace {


Result openInbox(InboxFiles& files)
{
    if (files.opened) return {};
    if (Result r = openMessageStore(files.inbox, files.disk, files.path); !r.ok()) return r;
    if (Result r = openMessageStore(files.log, files.disk, inboxLogPathOf(files.path)); !r.ok()) return r;
    files.opened = true;
    return {};
}

// The decision and the append, both under the inbox's lock.
Result appendUnlessHeld(InboxFiles& files, const ReadMessage& message, TakeDecision& decision)
{
    if (Result r = lockMessageStoreWithin(files.inbox, files.lockWaitMs, files.stop); !r.ok()) return r;
    std::string content;
    Result r = readMessageStore(files.inbox, content);
    if (r.ok()) {
        decision = decideTake(content, message.bid, inboxBody(message));
        if (decision != TakeDecision::killOnly) r = appendRecord(files.inbox, inboxRecord(message));
    }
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
    if (Result r = appendUnlessHeld(files, message, outcome.decision); !r.ok()) {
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
