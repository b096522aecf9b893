// The lock one board session holds on a message file (a send on its
// outbox, a pickup on its inbox) from before the login to after the file
// is rewritten, so that two sessions never work on one file at once. It is
// an open-file-description lock (fcntl) on the file itself: it does not
// meet the editor's flock, so a save never waits for a session, and it
// leaves no file behind.
#pragma once

#include <string_view>

#include "edges/file_edge.h"

struct SessionLock {
    FileEdge disk;
    int fd = -1;
};

// Takes the lock on the file `path` leads to, without waiting: kind busy
// when another session holds it, ENOENT when the file does not exist (it
// is not created). The lock is on the file the name leads to once taken.
[[nodiscard]] Result takeSessionLock(SessionLock& lock, const FileEdge& disk, std::string_view path);

// Releases the lock (closing its descriptor); nothing when none is held.
void releaseSessionLock(SessionLock& lock);

// Removes the file `path` names while it is the locked file and still
// empty: for a file made only to take the lock on, when nothing came to it.
void removeLockedFileIfEmpty(const SessionLock& lock, std::string_view path);
