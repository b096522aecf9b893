// The inbox and its log on disk: a message is appended to the inbox the
// way a save appends to a message file (under its lock, in one write,
// synced, cut back on failure), after the decision taken under the same
// lock; then its line is appended to the log, synced. The log is opened
// at the first message. Each wait for a lock is bounded and ends on a
// stop signal.
#pragma once

#include <csignal>
#include <string>

#include "edges/message_store.h"
#include "pickup/inbox.h"
#include "pickup/pickup_session.h"

struct InboxFiles {
    FileEdge disk;
    std::string path;
    int lockWaitMs = 0;                               // the longest wait for a lock
    const volatile std::sig_atomic_t* stop = nullptr;
    MessageStore inbox;
    MessageStore log;
    bool opened = false;
};

// Stores `message` unless the inbox holds it already; the outcome says
// which, or what failed.
[[nodiscard]] StoreOutcome storeInInbox(InboxFiles& files, const ReadMessage& message, const LogFacts& facts);

void closeInbox(InboxFiles& files);
