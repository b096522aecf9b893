#include "edges/message_store.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <chrono>
#include <optional>
#include <sys/time.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "radiogram/message_format.h"
#include "radiogram/radiogram.h"
#include "base/text.h"

namespace {

constexpr int maxRecoveryNames = 1000;

// Where the trailing 0x1A padding starts in `tail`, or tail.size().
std::size_t paddingStart(std::string_view tail)
{
    const std::size_t window = tail.size() < paddingTailLength ? tail.size() : paddingTailLength;
    const std::size_t windowStart = tail.size() - window;
    const std::size_t mark = tail.find(endOfFileMark, windowStart);
    if (mark == std::string_view::npos) return tail.size();
    if (tail.find_first_not_of(endOfFileMark, mark) != std::string_view::npos) return tail.size();
    return mark;
}

// Where the log-off lines at the end of `content` start (the trailing run
// of log-off and empty lines, from its first log-off line), or
// content.size() when it does not end with one. `wholeFile` says whether
// `content` starts at the start of the file: only then does its first line
// count as a whole line.
std::size_t logOffStart(std::string_view content, bool wholeFile)
{
    std::size_t start = content.size();
    std::size_t lineEnd = content.size();
    // A final line end belongs to the last line, not to an empty line after it.
    if (lineEnd > 0 && content[lineEnd - 1] == '\n') --lineEnd;
    for (;;) {
        const std::size_t newline = content.rfind('\n', lineEnd == 0 ? 0 : lineEnd - 1);
        const bool atStart = lineEnd == 0 || newline == std::string_view::npos;
        if (atStart && !wholeFile) break;  // the line may begin before the tail
        const std::size_t lineStart = atStart ? 0 : newline + 1;
        std::string_view line = content.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (isLogOffLine(line))
            start = lineStart;
        else if (!trimmedBlanksAndTabs(line).empty())
            break;
        if (atStart) break;
        lineEnd = newline;
    }
    return start;
}

std::string lineEndNeeded(std::string_view content)
{
    if (content.empty() || content.back() == '\n') return {};
    if (content.back() == '\r') return "\n";
    return std::string(messageLineEnd);
}

// Opens (or creates) the file the name leads to now.
Result openByName(MessageStore& store)
{
    struct stat info {};
    const Result found = lookUp(store.disk, store.path, store.followLinks ? Links::follow : Links::keep, info);
    if (!found.ok() && !isMissing(found)) return found;
    const bool existed = found.ok();
    if (existed && !store.followLinks && S_ISLNK(info.st_mode)) return linkNotFollowed();
    if (existed)
        if (Result refused = refuseUnlessPlainFile(info); !refused.ok()) return refused;
    const int noFollow = store.followLinks ? 0 : O_NOFOLLOW;
    int fd = -1;
    if (Result opened = openFile(store.disk, store.path, O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | noFollow,
                                 0666, fd);
        !opened.ok())
        return noFollow != 0 && opened.error == ELOOP ? linkNotFollowed() : opened;  // made a link since the look
    Result refused = lookUpOpen(store.disk, fd, info);
    if (refused.ok()) refused = refuseUnlessPlainFile(info);
    if (!refused.ok()) {
        (void)closeFile(store.disk, fd);
        return refused;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // A file created here must keep its name through a power cut, as the
    // records synced into it will.
    if (!existed) (void)syncDirectoryOf(store.disk, store.path);
    store.fd = fd;
    store.device = info.st_dev;
    store.inode = info.st_ino;
    store.locked = false;
    return {};
}

void dropFile(MessageStore& store)
{
    if (store.fd >= 0) (void)closeFile(store.disk, store.fd);
    store.fd = -1;
    store.locked = false;
}

bool nameLeadsToOpenFile(const MessageStore& store)
{
    struct stat info {};
    if (!lookUp(store.disk, store.path, Links::follow, info).ok()) return false;
    return info.st_dev == store.device && info.st_ino == store.inode;
}

Result fileSize(const FileEdge& disk, int fd, off_t& size)
{
    struct stat info {};
    if (Result r = lookUpOpen(disk, fd, info); !r.ok()) return r;
    size = info.st_size;
    return {};
}

// Writes `plan` with `bytes` in one write and syncs; on failure puts back
// the bytes from plan.writeAt on (`original`) and the length `size`.
Result writePlanned(const FileEdge& disk, int fd, const AppendPlan& plan, std::string_view bytes, off_t size,
                    const std::string& original)
{
    const std::string whole = plan.before + std::string(bytes) + plan.after;
    Result result = writeAt(disk, fd, whole, plan.writeAt);
    if (result.ok()) result = syncFile(disk, fd);
    if (result.ok()) return result;
    // Cut off what reached the file past its old end, then restore what
    // was written over; either may fail on a broken disk, but both try.
    (void)resizeFile(disk, fd, size);
    (void)writeAt(disk, fd, original, plan.writeAt);
    (void)syncFile(disk, fd);
    return result;
}

Result appendLocked(MessageStore& store, std::string_view bytes, bool logOff)
{
    off_t size = 0;
    if (Result r = fileSize(store.disk, store.fd, size); !r.ok()) return r;
    const std::size_t tailLength =
        size < static_cast<off_t>(appendTailLength) ? static_cast<std::size_t>(size) : appendTailLength;
    std::string tail;
    if (Result r = readAt(store.disk, store.fd, tail, size - static_cast<off_t>(tailLength), tailLength); !r.ok())
        return r;
    if (tail.size() < tailLength) size -= static_cast<off_t>(tailLength - tail.size());
    const AppendPlan plan = planAppend(tail, size);
    if (logOff && plan.endsWithLogOff) return {};
    const std::size_t writeAtInTail = tail.size() - static_cast<std::size_t>(size - plan.writeAt);
    return writePlanned(store.disk, store.fd, plan, bytes, size, tail.substr(writeAtInTail));
}

Result appendUnderLock(MessageStore& store, std::string_view bytes, bool logOff)
{
    const bool heldBefore = store.locked;
    if (!heldBefore)
        if (Result r = lockMessageStore(store); !r.ok()) return r;
    Result result = appendLocked(store, bytes, logOff);
    if (!heldBefore) unlockMessageStore(store);
    return result;
}

// Gives the new file the owner, group and mode of the one it replaces, so
// that a rewrite by another user (root) does not take the file over. A
// group that cannot be kept gives EPERM as an owner that cannot does.
Result keepOwnerAndMode(const FileEdge& disk, int fd, const struct stat& old)
{
    struct stat now {};
    if (Result r = lookUpOpen(disk, fd, now); !r.ok()) return r;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
        return {EPERM, ResultKind::system, "its owner and group cannot be kept"};
    if (fchmod(fd, old.st_mode & 07777) != 0) return systemFailure();
    return {};
}

// Creates a new file in the message file's directory and fills it.
Result writeTemporary(const MessageStore& store, std::string_view content, std::string& name, int& fd)
{
    name = temporaryPatternOf(store.path);
    if (Result r = createTemporary(store.disk, name, fd); !r.ok()) return r;
    struct stat info {};
    Result result = lookUpOpen(store.disk, store.fd, info);
    if (result.ok()) result = keepOwnerAndMode(store.disk, fd, info);
    if (result.ok()) result = writeAt(store.disk, fd, content, 0);
    if (result.ok()) result = syncFile(store.disk, fd);
    while (result.ok()) {
        result = lockFile(store.disk, fd);
        if (result.ok() || result.error != EINTR) break;
        result = {};
    }
    if (!result.ok()) {
        (void)closeFile(store.disk, fd);
        (void)removeFile(store.disk, name);
        fd = -1;
    }
    return result;
}

}  // namespace

AppendPlan planAppend(std::string_view tail, off_t size)
{
    const off_t tailStart = size - static_cast<off_t>(tail.size());
    const std::string_view content = tail.substr(0, paddingStart(tail));
    AppendPlan plan;
    const std::size_t logOff = logOffStart(content, tailStart == 0);
    if (logOff < content.size()) {
        plan.endsWithLogOff = true;
        plan.writeAt = tailStart + static_cast<off_t>(logOff);
        plan.after = std::string(content.substr(logOff));
        return plan;
    }
    plan.writeAt = tailStart + static_cast<off_t>(content.size());
    plan.before = lineEndNeeded(content);
    return plan;
}

Result openMessageStore(MessageStore& store, const FileEdge& disk, std::string_view path)
{
    // A file size limit must show as a failed write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (store.fd >= 0) (void)closeMessageStore(store);
    store.disk = disk;
    store.path = std::string(path);
    return openByName(store);
}

namespace {

// Takes the lock, waiting for it: 0, or the error; EINTR when a signal
// ended the wait.
int takeFlock(const FileEdge& disk, int fd)
{
    // A file system without locks still takes whole appends that follow
    // the name.
    return lockFileWherePossible(disk, fd).error;
}

constexpr long lockTickUs = 100000;

void noteTick(int) {}

// While it lives, SIGALRM comes every lockTickUs, so that a blocked flock
// returns EINTR to look at the clock and the stop flag; a tick that comes
// just before the wait begins is followed by the next.
struct LockTicks {
    struct sigaction saved {};
    itimerval savedTimer {};
    LockTicks()
    {
        struct sigaction tick {};
        tick.sa_handler = noteTick;
        sigemptyset(&tick.sa_mask);
        sigaction(SIGALRM, &tick, &saved);
        const itimerval every{{0, lockTickUs}, {0, lockTickUs}};
        setitimer(ITIMER_REAL, &every, &savedTimer);
    }
    ~LockTicks()
    {
        setitimer(ITIMER_REAL, &savedTimer, nullptr);
        sigaction(SIGALRM, &saved, nullptr);
    }
};

// Takes the lock, waiting without end (`timeoutMs` < 0) or until the time
// is up (ETIMEDOUT) or `stop` is set (EINTR). A stop asked for before the
// wait (the end of a session that still moves what the board took) does
// not end it; the time limit does.
Result lockFollowingName(MessageStore& store, int timeoutMs, const volatile std::sig_atomic_t* stop)
{
    if (stop != nullptr && *stop) stop = nullptr;
    std::optional<LockTicks> ticks;
    if (timeoutMs >= 0) ticks.emplace();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (store.fd < 0)
            if (Result r = openByName(store); !r.ok()) return r;
        const int taken = takeFlock(store.disk, store.fd);
        if (taken == EINTR) {
            if (!ticks) continue;
            if (stop != nullptr && *stop) return {0, ResultKind::interrupted};
            if (std::chrono::steady_clock::now() >= deadline) return {0, ResultKind::timedOut, "another program kept it locked"};
            continue;
        }
        if (taken != 0) return Result{taken};
        store.locked = true;
        if (nameLeadsToOpenFile(store)) return {};
        // Moved aside, deleted or replaced while we waited: follow the name.
        dropFile(store);
    }
}

}  // namespace

Result lockMessageStore(MessageStore& store) { return lockFollowingName(store, -1, nullptr); }

Result lockMessageStoreWithin(MessageStore& store, int timeoutMs, const volatile std::sig_atomic_t* stop)
{
    return lockFollowingName(store, timeoutMs < 0 ? 0 : timeoutMs, stop);
}

void unlockMessageStore(MessageStore& store)
{
    if (store.fd >= 0 && store.locked) unlockFile(store.fd);
    store.locked = false;
}

Result appendRecord(MessageStore& store, std::string_view bytes)
{
    return appendUnderLock(store, bytes, false);
}

Result appendLogOffLine(MessageStore& store, std::string_view line)
{
    return appendUnderLock(store, line, true);
}

namespace {

template <typename Bytes>
Result readWholeStore(const MessageStore& store, Bytes& content)
{
    off_t size = 0;
    if (Result r = fileSize(store.disk, store.fd, size); !r.ok()) return r;
    return readAt(store.disk, store.fd, content, 0, static_cast<std::size_t>(size));
}

}  // namespace

Result readMessageStore(const MessageStore& store, std::string& content) { return readWholeStore(store, content); }

Result readMessageStore(const MessageStore& store, FileBytes& content) { return readWholeStore(store, content); }

Result rewriteMessageStore(MessageStore& store, std::string_view content)
{
    if (store.fd < 0 || !store.locked) return Result{EBADF};
    std::string temporary;
    int fd = -1;
    if (Result r = writeTemporary(store, content, temporary, fd); !r.ok()) return r;
    if (Result failed = renameFile(store.disk, temporary, store.path); !failed.ok()) {
        (void)closeFile(store.disk, fd);
        (void)removeFile(store.disk, temporary);
        return failed;
    }
    struct stat info {};
    const bool known = lookUpOpen(store.disk, fd, info).ok();
    (void)closeFile(store.disk, store.fd);  // releases the old file's lock: waiters then follow the name
    store.fd = fd;
    store.locked = true;
    if (known) {
        store.device = info.st_dev;
        store.inode = info.st_ino;
    }
    return syncDirectoryOf(store.disk, store.path);
}

Result closeMessageStore(MessageStore& store)
{
    if (store.fd < 0) return {};
    const int fd = store.fd;
    store.fd = -1;
    store.locked = false;
    return closeFile(store.disk, fd);
}

namespace {

// Adds `bytes` whole to the end of the recovery file `name` (made 0600
// when missing): only a plain file of our own, never through a link. A
// write that fails is cut back, and a file made for it removed.
Result appendRecovery(const FileEdge& disk, const std::string& name, std::string_view bytes)
{
    struct stat info {};
    const bool existed = lookUp(disk, name, Links::keep, info).ok();
    int fd = -1;
    if (Result r = openFile(disk, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600, fd);
        !r.ok())
        return r;
    // Another's file is not ours to add to.
    Result result = lookUpOpen(disk, fd, info);
    if (result.ok()) result = refuseUnlessPlainFile(info);
    if (result.ok() && info.st_uid != geteuid()) result = Result{EPERM};
    if (result.ok()) result = lockFile(disk, fd);
    if (result.ok()) result = lookUpOpen(disk, fd, info);
    const bool ours = result.ok();
    if (ours) result = writeAt(disk, fd, bytes, info.st_size);
    if (result.ok()) result = syncFile(disk, fd);
    if (!result.ok() && ours) (void)resizeFile(disk, fd, info.st_size);
    if (!result.ok() && ours && !existed) (void)removeFile(disk, name);
    if (Result closed = closeFile(disk, fd); result.ok()) result = closed;
    if (result.ok() && !existed) (void)syncDirectoryOf(disk, name);
    return result;
}

// A new recovery file NAME.save, NAME.save.1 ... from `base`: never an
// existing file, never through a link.
Result createRecovery(const FileEdge& disk, const std::string& base, std::string_view bytes, std::string& usedName)
{
    for (int n = 0; n < maxRecoveryNames; ++n) {
        const std::string name = n == 0 ? base : base + "." + std::to_string(n);
        int fd = -1;
        const Result opened =
            openFile(disk, name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0600, fd);
        if (opened.error == EEXIST) continue;
        if (!opened.ok()) return opened;
        Result result = writeAt(disk, fd, bytes, 0);
        if (result.ok()) result = syncFile(disk, fd);
        if (Result closed = closeFile(disk, fd); result.ok()) result = closed;
        if (!result.ok()) {
            (void)removeFile(disk, name);
            return result;
        }
        usedName = name;
        (void)syncDirectoryOf(disk, name);  // the file itself is on disk already
        return {};
    }
    return Result{EEXIST};
}

// `path` and the folders above it up to the root, made 0700 where missing.
Result makeFolders(const FileEdge& disk, const std::string& path)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        if (Result r = makeDirectory(disk, path.substr(0, at), 0700); !r.ok() && r.error != EEXIST) return r;
    }
    return {};
}

// An absolute path from the environment variable `name`, or empty.
std::string absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}


// A folder of the user's own under $TMPDIR (or /tmp), made 0700; one that
// exists must be a folder the user owns that no one else may enter.
Result ownTemporaryFolder(const FileEdge& disk, std::string& folder)
{
    std::string tmp = absoluteFromEnvironment("TMPDIR");
    if (tmp.empty()) tmp = "/tmp";
    folder = tmp + "/tarvo-" + std::to_string(geteuid());
    if (Result r = makeDirectory(disk, folder, 0700); !r.ok() && r.error != EEXIST) return r;
    struct stat info {};
    if (Result r = lookUp(disk, folder, Links::keep, info); !r.ok()) return r;
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) return Result{EPERM};
    return {};
}

}  // namespace

Result writeRecoveryFile(const FileEdge& disk, std::string_view messagePath, std::string_view bytes,
                         std::string& usedName)
{
    const std::string beside = sideFileOf(messagePath, recoverySuffix);
    const std::string saveName = baseNameOf(beside);
    const Result besideResult = appendRecovery(disk, beside, bytes);
    if (besideResult.ok()) {
        usedName = beside;
        return {};
    }
    if (const std::string state = userStateFolder(); !state.empty() && makeFolders(disk, state).ok()) {
        if (appendRecovery(disk, state + "/" + saveName, bytes).ok()) {
            usedName = state + "/" + saveName;
            return {};
        }
    }
    std::string own;
    if (ownTemporaryFolder(disk, own).ok() && createRecovery(disk, own + "/" + saveName, bytes, usedName).ok()) return {};
    return besideResult;
}

std::string userStateFolder()
{
    std::string state = absoluteFromEnvironment("XDG_STATE_HOME");
    if (state.empty()) {
        const std::string home = absoluteFromEnvironment("HOME");
        if (home.empty()) return {};
        state = home + "/.local/state";
    }
    return state + "/tarvo";
}
