// The inbox and its log on disk: a message is appended to the inbox the
// way a save appends to a message file (under its lock, in one write,
// synced, cut back on failure), after the decision taken under the same
// lock; then its line is appended to the log, synced. Both files are
// opened at the first message, so a run that takes nothing creates none.
#pragma once

#include <string>

#include "edges/message_store.h"
#include "pickup/inbox.h"
#include "pickup/pickup_session.h"

struct InboxFiles {
    std::string path;
    MessageStore inbox;
    MessageStore log;
    bool opened = false;
};

// Stores `message` unless the inbox holds it already; the result says
// which, or what failed (printable).
[[nodiscard]] StoreOutcome storeInInbox(InboxFiles& files, const ReadMessage& message, const LogFacts& facts);

void closeInbox(InboxFiles& files);
