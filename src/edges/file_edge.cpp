#include "edges/file_edge.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// What the plan makes of one call.
struct Planned {
    bool fail = false;
    int error = 0;
    bool shortWrite = false;
};

// The check reads on several threads; a plan is counted under one lock.
std::mutex planLock;

Planned planned(const FileEdge& disk, FileCall call)
{
    FaultPlan* plan = disk.faults;
    if (plan == nullptr) return {};
    const std::lock_guard<std::mutex> counting(planLock);
    if (plan->crashed) return {true, EIO};
    plan->trace.push_back(call);
    const int nth = ++plan->calls[static_cast<std::size_t>(call)];
    for (const FileFault& fault : plan->faults) {
        if (fault.call != call || fault.nth != nth) continue;
        switch (fault.effect) {
        case FileFault::Effect::fail: return {true, fault.error};
        case FileFault::Effect::shortWrite: return {false, 0, true};
        case FileFault::Effect::crash: plan->crashed = true; return {true, EIO};
        }
    }
    return {};
}

// Runs `call` (a system call giving -1 and errno on failure) unless the
// plan fails it; returns its value, with errno set on a failure.
template <typename Call>
auto attempt(const FileEdge& disk, FileCall kind, Call call) -> decltype(call())
{
    if (const Planned p = planned(disk, kind); p.fail) {
        errno = p.error;
        return -1;
    }
    return call();
}

}  // namespace

FileFault faultAt(FileCall call, int nth, FileFault::Effect effect, int error) { return {call, nth, effect, error}; }

Result openFile(const FileEdge& disk, const std::string& path, int flags, mode_t mode, int& fd)
{
    do fd = attempt(disk, FileCall::open, [&] { return open(path.c_str(), flags, mode); });
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? systemFailure() : Result{};
}

Result openPlainFileForReading(const FileEdge& disk, const std::string& path, int& fd)
{
    if (Result r = openFile(disk, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd); !r.ok()) return r;
    struct stat info {};
    Result r = lookUpOpen(disk, fd, info);
    if (r.ok()) r = refuseUnlessPlainFile(info);
    if (!r.ok()) {
        (void)closeFile(disk, fd);
        fd = -1;
        return r;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return {};
}

Result createTemporary(const FileEdge& disk, std::string& name, int& fd)
{
    const std::string pattern = name;
    do {
        name = pattern;
        fd = attempt(disk, FileCall::open, [&] { return mkostemp(name.data(), O_CLOEXEC); });
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? systemFailure() : Result{};
}

Result closeFile(const FileEdge& disk, int fd)
{
    (void)disk;
    if (close(fd) == 0 || errno == EINTR) return {};
    return systemFailure();
}

Result lookUp(const FileEdge& disk, const std::string& path, Links links, struct stat& info)
{
    const int r = attempt(disk, FileCall::status, [&] {
        return links == Links::follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    });
    return r != 0 ? systemFailure() : Result{};
}

Result lookUpOpen(const FileEdge& disk, int fd, struct stat& info)
{
    return attempt(disk, FileCall::status, [&] { return fstat(fd, &info); }) != 0 ? systemFailure() : Result{};
}

bool isMissing(const Result& result) { return result.kind == ResultKind::system && result.error == ENOENT; }

Result refuseUnlessPlainFile(const struct stat& info)
{
    if (S_ISREG(info.st_mode)) return {};
    if (S_ISDIR(info.st_mode)) return Result{EISDIR};
    return {ENODEV, ResultKind::system, "it is not a plain file"};
}

Result linkNotFollowed() { return {ELOOP, ResultKind::system, "it is a symbolic link, which is not followed"}; }

bool isAccessDenied(const Result& result) { return result.kind == ResultKind::system && result.error == EACCES; }

bool leadsToNoPlainFile(const Result& result)
{
    if (result.kind != ResultKind::system) return false;
    return result.error == EISDIR || result.error == ENODEV || result.error == ENOENT || result.error == ENOTDIR;
}

Result resolveLink(const FileEdge& disk, const std::string& path, std::string& target)
{
    char* resolved = nullptr;
    const int r = attempt(disk, FileCall::resolve, [&] {
        resolved = realpath(path.c_str(), nullptr);
        return resolved == nullptr ? -1 : 0;
    });
    if (r != 0) return systemFailure();
    target = resolved;
    std::free(resolved);
    return {};
}

Result readSome(const FileEdge& disk, int fd, char* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    for (;;) {
        const ssize_t n = attempt(disk, FileCall::read, [&] { return read(fd, buffer, size); });
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) return systemFailure();
    }
}

namespace {

// Reads into `into` until `length` bytes or the end of the file; `done` counts them.
Result readInto(const FileEdge& disk, int fd, char* into, off_t at, std::size_t length, std::size_t& done)
{
    done = 0;
    while (done < length) {
        const ssize_t n = attempt(disk, FileCall::read,
                                  [&] { return pread(fd, into + done, length - done, at + static_cast<off_t>(done)); });
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemFailure();
        if (n == 0) break;  // shorter than its size said: its end is what counts
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// A part of a large read, done on a thread of its own.
struct ReadPart {
    const FileEdge* disk;
    int fd;
    char* into;
    off_t at;
    std::size_t length;
    std::size_t done = 0;
    Result result;
};

void* readPart(void* argument)
{
    ReadPart& part = *static_cast<ReadPart*>(argument);
    part.result = readInto(*part.disk, part.fd, part.into, part.at, part.length, part.done);
    return nullptr;
}

}  // namespace

Result readAt(const FileEdge& disk, int fd, std::string& bytes, off_t at, std::size_t length)
{
    bytes.resize(length);
    std::size_t done = 0;
    if (Result r = readInto(disk, fd, bytes.data(), at, length, done); !r.ok()) return r;
    bytes.resize(done);
    return {};
}

Result readAt(const FileEdge& disk, int fd, FileBytes& bytes, off_t at, std::size_t length)
{
    bytes.data = std::make_unique_for_overwrite<char[]>(length);
    bytes.size = 0;
    constexpr std::size_t smallest = std::size_t{16} << 20;
    if (length < smallest) return readInto(disk, fd, bytes.data.get(), at, length, bytes.size);
    // Its pages are faulted in and filled on a few threads, each a part (the
    // last part on this one, and any whose thread cannot start).
    constexpr std::size_t threads = 4;
    ReadPart parts[threads];
    pthread_t started[threads];
    bool onThread[threads] = {};
    for (std::size_t i = 0; i < threads; ++i) {
        const std::size_t from = length * i / threads;
        parts[i] = {&disk, fd, bytes.data.get() + from, at + static_cast<off_t>(from), length * (i + 1) / threads - from, 0, {}};
        onThread[i] = i + 1 < threads && pthread_create(&started[i], nullptr, readPart, &parts[i]) == 0;
        if (!onThread[i]) readPart(&parts[i]);
    }
    for (std::size_t i = 0; i < threads; ++i)
        if (onThread[i]) pthread_join(started[i], nullptr);
    // The bytes run to the first part that failed or came back short.
    for (const ReadPart& part : parts) {
        if (!part.result.ok()) return part.result;
        bytes.size += part.done;
        if (part.done < part.length) break;
    }
    return {};
}

Result readToEnd(const FileEdge& disk, int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        std::size_t n = 0;
        if (Result r = readSome(disk, fd, buffer, sizeof buffer, n); !r.ok()) return r;
        if (n == 0) return {};
        bytes.append(buffer, n);
    }
}

Result writeAt(const FileEdge& disk, int fd, std::string_view bytes, off_t at)
{
    while (!bytes.empty()) {
        const Planned p = planned(disk, FileCall::write);
        std::size_t size = bytes.size();
        if (p.shortWrite && size > 1) size /= 2;
        ssize_t n = -1;
        if (p.fail) errno = p.error;
        else n = pwrite(fd, bytes.data(), size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemFailure();
        if (n == 0) return Result{ENOSPC};
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return {};
}

Result resizeFile(const FileEdge& disk, int fd, off_t length)
{
    for (;;) {
        if (attempt(disk, FileCall::resize, [&] { return ftruncate(fd, length); }) == 0) return {};
        if (errno != EINTR) return systemFailure();
    }
}

Result syncFile(const FileEdge& disk, int fd)
{
    while (attempt(disk, FileCall::sync, [&] { return fsync(fd); }) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return {};
        return systemFailure();
    }
    return {};
}

FileTrouble troubleOf(const Result& failure)
{
    switch (failure.error) {
    case EBADF: return FileTrouble::noFileOpen;
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return FileTrouble::notFound;
    case ENAMETOOLONG: return FileTrouble::badName;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EMFILE:
    case ENFILE: return FileTrouble::noAccess;
    case EROFS:
    case EAGAIN: return FileTrouble::permissionDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return FileTrouble::diskFull;
    case ENXIO:
    case ENODEV: return FileTrouble::noDevice;
    case ENOMEDIUM: return FileTrouble::notReady;
    case EMEDIUMTYPE: return FileTrouble::badMedium;
    case EIO: return FileTrouble::deviceError;
    default: return FileTrouble::other;
    }
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result syncDirectoryOf(const FileEdge& disk, const std::string& path)
{
    int fd = -1;
    if (Result opened = openFile(disk, directoryOf(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd); !opened.ok())
        return opened;
    Result result = syncFile(disk, fd);
    (void)closeFile(disk, fd);
    return result;
}

Result lockFile(const FileEdge& disk, int fd)
{
    return attempt(disk, FileCall::lock, [&] { return flock(fd, LOCK_EX); }) != 0 ? systemFailure() : Result{};
}

Result lockFileWherePossible(const FileEdge& disk, int fd)
{
    const Result taken = lockFile(disk, fd);
    if (taken.error == ENOLCK || taken.error == EOPNOTSUPP || taken.error == EINVAL) return {};
    return taken;
}

void unlockFile(int fd) { (void)flock(fd, LOCK_UN); }

Result writeWholeFile(const FileEdge& disk, const std::string& path, std::string_view bytes)
{
    int fd = -1;
    if (Result opened = openFile(disk, path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666, fd); !opened.ok())
        return opened;
    const Result written = writeAt(disk, fd, bytes, 0);
    const Result closed = closeFile(disk, fd);
    return written.ok() ? closed : written;
}

Result readWholeFile(const FileEdge& disk, const std::string& path, std::string& bytes, struct stat& info)
{
    int fd = -1;
    if (Result opened = openFile(disk, path, O_RDONLY | O_CLOEXEC, 0, fd); !opened.ok()) return opened;
    Result read = lookUpOpen(disk, fd, info);
    if (read.ok()) read = readToEnd(disk, fd, bytes);
    const Result closed = closeFile(disk, fd);
    return read.ok() ? closed : read;
}

Result makeDirectory(const FileEdge& disk, const std::string& path, mode_t mode)
{
    return attempt(disk, FileCall::open, [&] { return mkdir(path.c_str(), mode); }) != 0 ? systemFailure() : Result{};
}

Result renameFile(const FileEdge& disk, const std::string& from, const std::string& to)
{
    const int r = attempt(disk, FileCall::rename, [&] { return rename(from.c_str(), to.c_str()); });
    return r != 0 ? systemFailure() : Result{};
}

Result removeFile(const FileEdge& disk, const std::string& path)
{
    return attempt(disk, FileCall::remove, [&] { return unlink(path.c_str()); }) != 0 ? systemFailure() : Result{};
}

Result makeParentDirectories(const FileEdge& disk, const std::string& path, mode_t mode)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (attempt(disk, FileCall::makeDirectory, [&] { return mkdir(directory.c_str(), mode); }) != 0 && errno != EEXIST)
            return systemFailure();
    }
    return {};
}

Result listDirectory(const FileEdge& disk, const std::string& directory, std::vector<std::string>& names)
{
    DIR* listing = nullptr;
    const int r = attempt(disk, FileCall::list, [&] {
        listing = opendir(directory.c_str());
        return listing == nullptr ? -1 : 0;
    });
    if (r != 0) return systemFailure();
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(listing);
    return {};
}
