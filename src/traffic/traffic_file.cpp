#include "traffic/traffic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edges/file_edge.h"
#include "edges/message_store.h"

namespace traffic {

namespace {

// What goes at the end of a log that holds `text`.
std::string bytesToAppend(std::string_view text, const std::vector<Entry>& entries)
{
    std::string bytes;
    if (text.empty()) bytes = headerLine();
    else if (text.back() != '\n') bytes = "\n";
    for (const Entry& entry : entries) bytes += formatLine(entry);
    return bytes;
}

Result appendLocked(const FileEdge& disk, int fd, const LinesToAdd& add)
{
    std::string text;
    if (Result r = readToEnd(disk, fd, text); !r.ok()) return r;
    const std::vector<Entry> entries = add(parseLog(text).entries);
    if (entries.empty()) return {};
    const auto size = static_cast<off_t>(text.size());
    Result r = writeAt(disk, fd, bytesToAppend(text, entries), size);
    if (r.ok()) r = syncFile(disk, fd);
    if (!r.ok()) (void)resizeFile(disk, fd, size);
    return r;
}

}  // namespace

std::string stateDirectory() { return userStateFolder(); }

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

Result readWholeFile(const FileEdge& disk, const std::string& path, std::string& text)
{
    text.clear();
    int fd = -1;
    if (Result r = openFile(disk, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, fd); !r.ok())
        return isMissing(r) ? Result{} : r;
    Result r = readToEnd(disk, fd, text);
    (void)closeFile(disk, fd);
    return r;
}

Result loadLog(const FileEdge& disk, const std::string& path, LogView& view)
{
    std::string text;
    Result r = readWholeFile(disk, path, text);
    view = parseLog(text);
    return r;
}

Result updateLog(const FileEdge& disk, const std::string& path, const LinesToAdd& add)
{
    if (path.empty()) return Result{ENOENT};
    if (Result r = makeParentDirectories(disk, path, 0700); !r.ok()) return r;
    int fd = -1;
    if (Result r = openFile(disk, path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600, fd); !r.ok())
        return r;
    struct stat status {};
    Result r = lookUpOpen(disk, fd, status);
    if (r.ok()) r = refuseUnlessPlainFile(status);
    if (r.ok()) r = lockFileWherePossible(disk, fd);
    if (r.ok()) r = appendLocked(disk, fd, add);
    (void)closeFile(disk, fd);  // releases the lock
    return r;
}

Result appendEntries(const FileEdge& disk, const std::string& path, const std::vector<Entry>& entries)
{
    return updateLog(disk, path, [&](const std::vector<Entry>&) { return entries; });
}

}  // namespace traffic
