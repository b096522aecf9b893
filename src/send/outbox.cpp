// The move of delivered records from the message file to its sent archive.
#include "send/outbox.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "reading/message_reader.h"
#include "edges/posix_io.h"
#include "radiogram/message_format.h"

namespace {

std::string_view bytesOf(std::string_view content, std::size_t begin, std::size_t end)
{
    return content.substr(begin, end - begin);
}

// Record bytes with how many copies of each are still to be taken.
using RecordPool = std::unordered_map<std::string_view, std::size_t>;

RecordPool poolOf(const std::vector<std::string_view>& records)
{
    RecordPool pool;
    for (const std::string_view record : records) ++pool[record];
    return pool;
}

// Takes one copy of `bytes` out of `pool` when it is there; true when it was.
bool takeFrom(RecordPool& pool, std::string_view bytes)
{
    const auto found = pool.find(bytes);
    if (found == pool.end() || found->second == 0) return false;
    --found->second;
    return true;
}

std::vector<std::string_view> recordsIn(std::string_view content)
{
    const MessageFileView view = readMessageFile(content);
    std::vector<std::string_view> records;
    for (const FileRecord& record : view.records) records.push_back(bytesOf(content, record.begin, record.end));
    return records;
}

void appendWholeLines(std::string& out, std::string_view bytes)
{
    out += bytes;
    if (!out.empty() && out.back() != '\n') out += messageLineEnd;
}

// Where the trailing run of padding items starts (items.size() when none).
std::size_t trailingPaddingStart(const std::vector<FileItem>& items)
{
    std::size_t start = items.size();
    while (start > 0 && items[start - 1].kind == ItemKind::padding) --start;
    return start;
}

// The remaining content: the file without the delivered records; every
// other line stays as it was, in its place, but that a log-off line before
// a record still in the file moves to its end (before any padding), as
// the editor keeps it.
std::string remainingContent(std::string_view current, const MessageFileView& view, RecordPool& pool,
                             std::size_t& moved, std::size_t& kept)
{
    const std::vector<FileItem>& items = view.items;
    std::vector<bool> delivered(items.size(), false);
    std::size_t lastKept = 0;
    bool anyKept = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind != ItemKind::record) continue;
        delivered[i] = takeFrom(pool, bytesOf(current, items[i].begin, items[i].end));
        if (!delivered[i]) lastKept = i, anyKept = true;
    }
    const std::size_t padding = trailingPaddingStart(items);
    std::string remaining;
    std::string_view movedLogOff;
    bool logOffAtEnd = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string_view bytes = bytesOf(current, items[i].begin, items[i].end);
        if (i == padding && !logOffAtEnd && !movedLogOff.empty()) appendWholeLines(remaining, movedLogOff);
        if (items[i].kind == ItemKind::record) {
            if (delivered[i]) {
                ++moved;
                continue;
            }
            ++kept;
            appendWholeLines(remaining, bytes);
        } else if (items[i].kind == ItemKind::logOff && anyKept && i < lastKept) {
            movedLogOff = bytes;
        } else {
            if (items[i].kind == ItemKind::logOff) logOffAtEnd = true;
            remaining += bytes;
        }
    }
    if (padding == items.size() && !logOffAtEnd && !movedLogOff.empty()) appendWholeLines(remaining, movedLogOff);
    return remaining;
}

}  // namespace

OutboxPlan planOutbox(std::string_view current, const std::vector<std::string>& delivered, std::string_view archive)
{
    OutboxPlan plan;
    RecordPool inArchive = poolOf(recordsIn(archive));
    for (const std::string& record : delivered)
        if (!takeFrom(inArchive, record)) appendWholeLines(plan.archiveAppend, record);
    RecordPool pool = poolOf(std::vector<std::string_view>(delivered.begin(), delivered.end()));
    const MessageFileView view = readMessageFile(current);
    plan.remaining = remainingContent(current, view, pool, plan.moved, plan.kept);
    return plan;
}

std::string archivePathOf(std::string_view messagePath) { return std::string(messagePath) + ".sent"; }

std::string messageFileTarget(std::string_view path)
{
    const std::string name(path);
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    char* resolved = realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return name;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

Result checkArchive(std::string_view messagePath)
{
    struct stat info {};
    if (lstat(archivePathOf(messagePath).c_str(), &info) != 0) return errno == ENOENT ? Result{} : Result{errno};
    if (S_ISLNK(info.st_mode)) return {ELOOP, ResultKind::system, "it is a symbolic link"};
    if (!S_ISREG(info.st_mode)) return Result{S_ISDIR(info.st_mode) ? EISDIR : ENODEV};
    return {};
}

namespace {

Result openExisting(MessageStore& store, std::string_view path)
{
    struct stat info {};
    if (stat(std::string(path).c_str(), &info) != 0) return Result{errno};
    return openMessageStore(store, path);
}

struct OpenStores {
    MessageStore file;
    MessageStore archive;
    ~OpenStores()
    {
        (void)closeMessageStore(archive);
        (void)closeMessageStore(file);
    }
};

OutboxResult failed(Result status, const char* step) { return {status, step}; }

OutboxResult rewriteFailed(Result status)
{
    return failed(status, status.error == EPERM ? "message file (its owner and group cannot be kept)" : "message file");
}

}  // namespace

OutboxResult commitDelivered(std::string_view messagePath, const std::vector<std::string>& delivered, int waitMs,
                             const volatile std::sig_atomic_t* stop)
{
    if (delivered.empty()) return {};
    OpenStores stores;
    stores.archive.followLinks = false;
    const std::string archivePath = archivePathOf(messagePath);
    if (Result r = openExisting(stores.file, messagePath); !r.ok()) return failed(r, "message file");
    if (Result r = lockMessageStoreWithin(stores.file, waitMs, stop); !r.ok()) return failed(r, "message file");
    std::string current;
    if (Result r = readMessageStore(stores.file, current); !r.ok()) return failed(r, "message file");
    if (Result r = openMessageStore(stores.archive, archivePath); !r.ok()) return failed(r, "archive");
    if (Result r = lockMessageStoreWithin(stores.archive, waitMs, stop); !r.ok()) return failed(r, "archive");
    std::string archive;
    if (Result r = readMessageStore(stores.archive, archive); !r.ok()) return failed(r, "archive");
    const OutboxPlan plan = planOutbox(current, delivered, archive);
    if (!plan.archiveAppend.empty())
        if (Result r = appendRecord(stores.archive, plan.archiveAppend); !r.ok()) return failed(r, "archive");
    if (plan.remaining != current)
        if (Result r = rewriteMessageStore(stores.file, plan.remaining); !r.ok()) return rewriteFailed(r);
    return {Result{}, "", plan.moved, plan.kept};
}

Result readLockedMessageFile(std::string_view messagePath, std::string& content, int waitMs,
                                  const volatile std::sig_atomic_t* stop)
{
    MessageStore store;
    if (Result r = openExisting(store, messagePath); !r.ok()) return r;
    Result result = lockMessageStoreWithin(store, waitMs, stop);
    if (result.ok()) result = readMessageStore(store, content);
    (void)closeMessageStore(store);
    return result;
}

namespace {

constexpr std::string_view temporaryMark = ".tmp";
constexpr std::size_t temporarySuffixLength = 6;

bool isTemporaryOf(std::string_view name, std::string_view base)
{
    return name.size() == base.size() + temporaryMark.size() + temporarySuffixLength && name.starts_with(base) &&
           name.substr(base.size(), temporaryMark.size()) == temporaryMark;
}

// Reads a plain file without following a link; false when it cannot.
bool readPlainFile(const std::string& path, std::string& content)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[65536];
    while (ok) {
        std::size_t n = 0;
        ok = readSome(fd, buffer, sizeof buffer, n).ok();
        if (n == 0) break;
        content.append(buffer, n);
    }
    close(fd);
    return ok;
}

}  // namespace

std::vector<std::string> clearStaleTemporaries(std::string_view messagePath, std::string_view current)
{
    const std::string path(messagePath);
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> left;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return left;
    std::string archive;
    (void)readPlainFile(archivePathOf(messagePath), archive);
    std::unordered_map<std::string_view, std::size_t> known = poolOf(recordsIn(current));
    for (const std::string_view record : recordsIn(archive)) ++known[record];
    while (const dirent* entry = readdir(listing)) {
        if (!isTemporaryOf(entry->d_name, base)) continue;
        const std::string name = directory + "/" + entry->d_name;
        // In a shared folder another user's rewrite may be under way: only
        // our own are ours to remove.
        struct stat info {};
        if (lstat(name.c_str(), &info) != 0 || info.st_uid != geteuid()) continue;
        std::string content;
        bool covered = readPlainFile(name, content);
        for (const std::string_view record : recordsIn(content))
            if (covered && known.find(record) == known.end()) covered = false;
        if (!covered || unlink(name.c_str()) != 0) left.push_back(name);
    }
    closedir(listing);
    return left;
}
