// The message file on disk: opened by name, locked with an exclusive
// advisory lock (flock) for each change, and followed by name, so that
// every save lands whole at the end of the file that has the name at that
// moment, whatever other copies of the program or other tools do to it.
//
// Every operation returns a Result: ok, or the errno value of the failure.
// Nothing here reports to the operator; the console turns errors into the
// fatal report.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "edges/file_edge.h"
#include "base/result.h"

// One message file, by name. `fd` is -1 while nothing is open; `device`
// and `inode` identify the file `fd` refers to.
struct MessageStore {
    FileEdge disk;  // the file edge every call goes through
    std::string path;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool locked = false;
    bool followLinks = true;   // false: a symbolic link at `path` gives ELOOP
};

// How one append changes the end of the file: the bytes from `writeAt` on
// become `before` + the new bytes + `after`. Bytes past what is written
// (0x1A padding longer than the new bytes) stay as they are.
struct AppendPlan {
    off_t writeAt = 0;
    std::string before;       // a line end, when the file's last line has none
    std::string after;        // the log-off line(s) that must stay last
    bool endsWithLogOff = false;
};

// How many bytes at the end of the file planAppend looks at, and how many
// of them may hold the 0x1A end-of-file padding.
inline constexpr std::size_t appendTailLength = 4096;
inline constexpr std::size_t paddingTailLength = 128;

// The plan for a file of `size` bytes whose last bytes are `tail` (at most
// appendTailLength of them, fewer only for a shorter file):
// - trailing padding: the first 0x1A among the last 128 bytes is written
//   over when every byte after it is 0x1A too;
// - a file (before its padding) whose last line has no line end gets one
//   first (CR LF; only LF after a lone CR);
// - a log-off line ("B" or "BYE", any case, blanks around it) at the end,
//   possibly followed by empty lines, stays last: the new bytes go in front
//   of it.
AppendPlan planAppend(std::string_view tail, off_t size);

// Opens the file by name for reading and writing, creating it when
// missing, without blocking on a FIFO or device and without passing the
// descriptor on to children. A directory gives EISDIR, any other kind of
// file that is not a plain file ENODEV. Also makes a file size limit show
// as EFBIG instead of a signal. Any file open before is closed first.
Result openMessageStore(MessageStore& store, const FileEdge& disk, std::string_view path);

// Takes the exclusive lock, waiting for other holders. When the name no
// longer leads to the open file (renamed, deleted, replaced), the file the
// name leads to now is opened (created when missing) and locked instead.
// On a file system that has no locks it goes on without one.
Result lockMessageStore(MessageStore& store);
void unlockMessageStore(MessageStore& store);

// As lockMessageStore, but waits at most `timeoutMs` (then kind timedOut)
// and ends the wait (kind interrupted) once `stop` is set (unless it was
// set before).
// SIGALRM and the real-time interval timer are its own while it waits.
Result lockMessageStoreWithin(MessageStore& store, int timeoutMs, const volatile std::sig_atomic_t* stop);

// Appends `bytes` (whole lines, CR LF ended) under the lock by the plan of
// the file's end found under the lock: one write, then fsync. On any
// failure the file is put back as it was (cut to its length before, the
// bytes written over restored) and the error returned. Locks and unlocks
// itself unless the caller holds the lock already.
Result appendRecord(MessageStore& store, std::string_view bytes);

// Appends the log-off line as appendRecord does, unless the file already
// ends with a log-off line: then nothing is written.
Result appendLogOffLine(MessageStore& store, std::string_view line);

// Reads the whole file (the caller holds the lock, or accepts a torn read).
Result readMessageStore(const MessageStore& store, std::string& content);
Result readMessageStore(const MessageStore& store, FileBytes& content);

// Replaces the whole file, for a caller that holds the lock: writes a
// temporary file in the same directory (with the file's owner, group and
// mode; EPERM when they cannot be kept, and the file stays as it was),
// fsyncs it, locks it, renames it over the name and fsyncs the directory.
// Afterwards `store` refers to the new file and still holds the lock; the
// old file is released. On failure before the rename the file is unchanged.
Result rewriteMessageStore(MessageStore& store, std::string_view content);

// Closes the file (releasing any lock).
Result closeMessageStore(MessageStore& store);

// The user's state folder for the program: $XDG_STATE_HOME/tarvo, or
// ~/.local/state/tarvo; empty when neither is known.
[[nodiscard]] std::string userStateFolder();

// Adds `bytes` (a record of unsaved work) whole to the recovery file
// NAME.save beside the message file, one file that records are added to,
// never replaced. Where that cannot take it whole (a full disk, a folder
// that cannot be written), to NAME.save in $XDG_STATE_HOME/tarvo (or
// ~/.local/state/tarvo), and else to a new file in a folder of the user's
// own under $TMPDIR (or /tmp), made 0700. Only plain files of the user's
// own, never through a link, made 0600. Syncs it and gives the name used
// in `usedName`; on failure the error of the file beside the message file.
Result writeRecoveryFile(const FileEdge& disk, std::string_view messagePath, std::string_view bytes,
                         std::string& usedName);
