#include "traffic/traffic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edges/posix_io.h"

namespace traffic {

namespace {

constexpr int lockWaitMs = 10000;
constexpr int lockRetryMs = 10;

Result lockWithin(int fd)
{
    const SteadyClock::time_point deadline = deadlineIn(lockWaitMs);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
        if (errno == ENOLCK || errno == EOPNOTSUPP) return {};  // no locks here: go on without
        if (errno != EWOULDBLOCK && errno != EINTR) return Result{errno};
        if (msLeft(deadline) == 0) return Result{ETIMEDOUT, ResultKind::timedOut};
        (void)poll(nullptr, 0, lockRetryMs);
    }
}

Result readAll(int fd, std::string& text)
{
    text.clear();
    constexpr std::size_t chunk = 65536;
    for (off_t at = 0;;) {
        std::string piece;
        if (Result r = readAllAt(fd, piece, at, chunk); !r.ok()) return r;
        if (piece.empty()) return {};
        text += piece;
        at += static_cast<off_t>(piece.size());
    }
}

// What goes at the end of a log that holds `text`.
std::string bytesToAppend(std::string_view text, const std::vector<Entry>& entries)
{
    std::string bytes;
    if (text.empty()) bytes = headerLine();
    else if (text.back() != '\n') bytes = "\n";
    for (const Entry& entry : entries) bytes += formatLine(entry);
    return bytes;
}

Result appendLocked(int fd, const LinesToAdd& add)
{
    std::string text;
    if (Result r = readAll(fd, text); !r.ok()) return r;
    const std::vector<Entry> entries = add(parseLog(text).entries);
    if (entries.empty()) return {};
    const auto size = static_cast<off_t>(text.size());
    Result r = writeAllAt(fd, bytesToAppend(text, entries), size);
    if (r.ok()) r = syncFile(fd);
    if (!r.ok()) (void)ftruncate(fd, size);
    return r;
}

}  // namespace

Result makeParentDirectories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return Result{errno};
    return {};
}

std::string stateDirectory()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/tarvo";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/tarvo";
    return {};
}

std::string logPathFor(std::string_view setting)
{
    if (!setting.empty()) return std::string(setting);
    const std::string dir = stateDirectory();
    return dir.empty() ? std::string() : dir + "/traffic.log";
}

std::string absolutePath(std::string_view path)
{
    if (path.empty() || path.front() == '/') return std::string(path);
    char* dir = getcwd(nullptr, 0);
    if (dir == nullptr) return std::string(path);
    std::string full = std::string(dir) + "/" + std::string(path);
    std::free(dir);
    return full;
}

Result readWholeFile(const std::string& path, std::string& text)
{
    text.clear();
    int fd = -1;
    if (Result r = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, fd); !r.ok())
        return r.error == ENOENT ? Result{} : r;
    Result r = readAll(fd, text);
    (void)closeFd(fd);
    return r;
}

Result loadLog(const std::string& path, LogView& view)
{
    std::string text;
    Result r = readWholeFile(path, text);
    view = parseLog(text);
    return r;
}

Result updateLog(const std::string& path, const LinesToAdd& add)
{
    if (path.empty()) return Result{ENOENT};
    if (Result r = makeParentDirectories(path); !r.ok()) return r;
    int fd = -1;
    if (Result r = openRetrying(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600, fd); !r.ok()) return r;
    struct stat status {};
    Result r;
    if (fstat(fd, &status) != 0) r = Result{errno};
    else if (!S_ISREG(status.st_mode)) r = Result{S_ISDIR(status.st_mode) ? EISDIR : ENODEV};
    if (r.ok()) r = lockWithin(fd);
    if (r.ok()) r = appendLocked(fd, add);
    (void)closeFd(fd);  // releases the lock
    return r;
}

Result appendEntries(const std::string& path, const std::vector<Entry>& entries)
{
    return updateLog(path, [&](const std::vector<Entry>&) { return entries; });
}

}  // namespace traffic
