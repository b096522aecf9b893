// The file edge: everything the program does to files goes through here,
// so that one record decides whether the calls reach the system alone or
// the system with faults planned by a test. Opening, reading, writing at an
// offset, cutting, syncing, locking, renaming, removing, looking a name up
// (with or without following a link), listing a directory and making a
// temporary file. Appending under the lock and rewriting through a
// temporary file and a rename are built on it (edges/message_store.h).
//
// Each call retries what a signal cuts short and hands back a Result with
// the system's error; the callers, which know what the operator asked for,
// name what failed.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "base/result.h"

// The kinds of call a fault can be planned for.
enum class FileCall {
    open,     // opening by name, a new temporary file included
    status,   // looking a name or an open file up (stat, lstat, fstat)
    read,
    write,
    resize,   // cutting an open file to a length
    sync,     // fsync of a file or a directory
    lock,     // the exclusive advisory lock of an open file
    rename,
    remove,
    list,     // reading a directory's names
    makeDirectory,
    resolve,  // the file a symbolic link leads to
};
inline constexpr std::size_t fileCallKinds = 12;

// One planned fault: the `nth` call of kind `call` (counted from 1 since
// the plan began) does not do what it was asked.
struct FileFault {
    enum class Effect {
        fail,        // fails with `error` (EINTR is retried like a real one)
        shortWrite,  // writes only the first half of its bytes and says so
        crash,       // the program is taken to stop here: this call and every one after it fail
    };
    FileCall call = FileCall::write;
    int nth = 1;
    Effect effect = Effect::fail;
    int error = EIO;
};

// What a test gives the edge: the faults, and what the edge counts.
struct FaultPlan {
    std::vector<FileFault> faults;
    std::array<int, fileCallKinds> calls{};  // how many calls of each kind came so far
    std::vector<FileCall> trace;              // every call, in order
    bool crashed = false;                     // a crash point was reached
};

// The edge: the system alone, or the system with a test's faults.
struct FileEdge {
    FaultPlan* faults = nullptr;
};

inline FileEdge systemFiles() { return {}; }
inline FileEdge faultyFiles(FaultPlan& plan) { return {&plan}; }

// The same fault for the `nth` call of `call`, for a plan's table.
[[nodiscard]] FileFault faultAt(FileCall call, int nth, FileFault::Effect effect, int error = EIO);

// open(2); `fd` is -1 on a failure.
Result openFile(const FileEdge& disk, const std::string& path, int flags, mode_t mode, int& fd);
// Opens a plain file for reading, without blocking on a FIFO or a device
// and without a controlling terminal (the descriptor then reads in the
// blocking way); any other kind fails as refuseUnlessPlainFile says.
Result openPlainFileForReading(const FileEdge& disk, const std::string& path, int& fd);
// A new file from `name`, a path ending in XXXXXX that becomes its name.
Result createTemporary(const FileEdge& disk, std::string& name, int& fd);
// close(2); a signal during it leaves the descriptor closed.
Result closeFile(const FileEdge& disk, int fd);

enum class Links { follow, keep };
// What `path` names (lstat with Links::keep). A name that does not exist
// fails as isMissing tells, for the callers to whom that is no failure.
Result lookUp(const FileEdge& disk, const std::string& path, Links links, struct stat& info);
Result lookUpOpen(const FileEdge& disk, int fd, struct stat& info);
// True for the failure of a name that does not exist.
[[nodiscard]] bool isMissing(const Result& result);
// Ok for a plain file; a directory gives EISDIR, any other kind ENODEV
// ("it is not a plain file").
[[nodiscard]] Result refuseUnlessPlainFile(const struct stat& info);
// The refusal of a name that is a symbolic link where none is followed.
[[nodiscard]] Result linkNotFollowed();
// True for a failure the permissions gave (EACCES).
[[nodiscard]] bool isAccessDenied(const Result& result);
// True when the name can lead to no plain file: it names a directory, a
// device or FIFO, or nothing, or a directory on its way is missing.
[[nodiscard]] bool leadsToNoPlainFile(const Result& result);
// The path a symbolic link at `path` leads to, every link on the way resolved.
Result resolveLink(const FileEdge& disk, const std::string& path, std::string& target);

// One read(2) of at most `size` bytes; `got` is 0 at the end of the file.
Result readSome(const FileEdge& disk, int fd, char* buffer, std::size_t size, std::size_t& got);
// Reads `length` bytes from offset `at`, fewer when the file ends first.
Result readAt(const FileEdge& disk, int fd, std::string& bytes, off_t at, std::size_t length);

// A file's bytes in memory of their own, without the zero fill of a string.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    [[nodiscard]] std::string_view view() const { return {data.get(), size}; }
};
// The same into `bytes`; a large file is read in parts on a few threads,
// which fault its memory in and fill it in a fraction of the time one takes.
Result readAt(const FileEdge& disk, int fd, FileBytes& bytes, off_t at, std::size_t length);
// Reads what is left of an open file, to its end.
Result readToEnd(const FileEdge& disk, int fd, std::string& bytes);
// Writes all of `bytes` at offset `at` (ENOSPC when the system takes none).
Result writeAt(const FileEdge& disk, int fd, std::string_view bytes, off_t at);
// ftruncate(2).
Result resizeFile(const FileEdge& disk, int fd, off_t length);
// fsync(2); a file system that cannot sync is no failure.
Result syncFile(const FileEdge& disk, int fd);
// Syncs the directory that holds `path`, so that a name made or changed there lasts.
Result syncDirectoryOf(const FileEdge& disk, const std::string& path);

// flock(2) LOCK_EX, waiting; EINTR comes back when a signal ends the wait.
Result lockFile(const FileEdge& disk, int fd);
// As lockFile, but a file system that has no locks is no failure: the
// caller goes on without one, as refusing every write there would lose more.
Result lockFileWherePossible(const FileEdge& disk, int fd);
void unlockFile(int fd);

// Replaces what `path` holds with `bytes`, creating it when missing (mode
// 0666 less the umask), and closes it.
Result writeWholeFile(const FileEdge& disk, const std::string& path, std::string_view bytes);
// Reads the whole file `path`; `info` tells which file it was.
Result readWholeFile(const FileEdge& disk, const std::string& path, std::string& bytes, struct stat& info);

// mkdir(2); counted as an open, since it makes a name as a create does.
Result makeDirectory(const FileEdge& disk, const std::string& path, mode_t mode);
Result renameFile(const FileEdge& disk, const std::string& from, const std::string& to);
Result removeFile(const FileEdge& disk, const std::string& path);
// Creates the directories on the way to `path` (not `path` itself) that do
// not exist yet, with `mode`.
Result makeParentDirectories(const FileEdge& disk, const std::string& path, mode_t mode);
// The names in `directory`, without "." and "..".
Result listDirectory(const FileEdge& disk, const std::string& directory, std::vector<std::string>& names);

// What a failed file operation ran into, sorted for the words the operator
// reads about it.
enum class FileTrouble {
    noFileOpen,
    notFound,          // the name or a directory on its way does not exist
    badName,           // too long
    noAccess,          // not allowed, a directory, busy, too many files open
    permissionDenied,  // a read-only file system
    diskFull,
    noDevice,          // a name that leads to no storage
    notReady,          // no medium in the drive
    badMedium,
    deviceError,
    other,
};
[[nodiscard]] FileTrouble troubleOf(const Result& failure);

// The directory part of `path` ("." for a bare name) and the name part.
[[nodiscard]] std::string directoryOf(const std::string& path);
[[nodiscard]] std::string baseNameOf(const std::string& path);
