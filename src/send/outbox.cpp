// The move of delivered records from the message file to its sent archive.
#include "send/outbox.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unordered_map>

#include "edges/file_edge.h"
#include "radiogram/message_format.h"
#include "reading/message_reader.h"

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

// The items of `content`, read a record at a time.
std::vector<FileItem> itemsIn(std::string_view content)
{
    std::vector<FileItem> items;
    ItemCursor cursor = cursorOver(content);
    FileItem item;
    FileRecord record;
    while (readNextItem(cursor, item, record) == ItemRead::item) items.push_back(item);
    return items;
}

std::vector<std::string_view> recordsIn(std::string_view content)
{
    std::vector<std::string_view> records;
    ItemCursor cursor = cursorOver(content);
    FileItem item;
    FileRecord record;
    while (readNextItem(cursor, item, record) == ItemRead::item)
        if (item.kind == ItemKind::record) records.push_back(bytesOf(content, record.begin, record.end));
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
std::string remainingContent(std::string_view current, const std::vector<FileItem>& items, RecordPool& pool,
                             const std::vector<RecordChange>& changed, std::size_t& moved, std::size_t& kept)
{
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
            const auto change = std::find_if(changed.begin(), changed.end(), [&](const RecordChange& c) { return c.from == bytes; });
            appendWholeLines(remaining, change == changed.end() ? bytes : std::string_view(change->to));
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

OutboxPlan planOutbox(std::string_view current, const std::vector<std::string>& delivered, std::string_view archive,
                      const std::vector<RecordChange>& changed)
{
    OutboxPlan plan;
    RecordPool inArchive = poolOf(recordsIn(archive));
    for (const std::string& record : delivered)
        if (!takeFrom(inArchive, record)) appendWholeLines(plan.archiveAppend, record);
    RecordPool pool = poolOf(std::vector<std::string_view>(delivered.begin(), delivered.end()));
    plan.remaining = remainingContent(current, itemsIn(current), pool, changed, plan.moved, plan.kept);
    return plan;
}

std::string archivePathOf(std::string_view messagePath) { return sideFileOf(messagePath, sentArchiveSuffix); }

std::string messageFileTarget(const FileEdge& disk, std::string_view path)
{
    const std::string name(path);
    struct stat info {};
    if (!lookUp(disk, name, Links::keep, info).ok() || !S_ISLNK(info.st_mode)) return name;
    std::string target;
    return resolveLink(disk, name, target).ok() ? target : name;
}

Result checkArchive(const FileEdge& disk, std::string_view messagePath)
{
    struct stat info {};
    if (Result found = lookUp(disk, archivePathOf(messagePath), Links::keep, info); !found.ok())
        return isMissing(found) ? Result{} : found;
    if (S_ISLNK(info.st_mode)) return refusal("it is a symbolic link");
    return refuseUnlessPlainFile(info);
}

namespace {

Result openExisting(MessageStore& store, const FileEdge& disk, std::string_view path)
{
    struct stat info {};
    if (Result found = lookUp(disk, std::string(path), Links::follow, info); !found.ok()) return found;
    return openMessageStore(store, disk, path);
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

}  // namespace

OutboxResult commitDelivered(const FileEdge& disk, std::string_view messagePath, const std::vector<std::string>& delivered,
                             int waitMs, const volatile std::sig_atomic_t* stop, const std::vector<RecordChange>& changed)
{
    if (delivered.empty() && changed.empty()) return {};
    OpenStores stores;
    stores.archive.followLinks = false;
    const std::string archivePath = archivePathOf(messagePath);
    if (Result r = openExisting(stores.file, disk, messagePath); !r.ok()) return failed(r, "message file");
    if (Result r = lockMessageStoreWithin(stores.file, waitMs, stop); !r.ok()) return failed(r, "message file");
    std::string current;
    if (Result r = readMessageStore(stores.file, current); !r.ok()) return failed(r, "message file");
    if (Result r = openMessageStore(stores.archive, disk, archivePath); !r.ok()) return failed(r, "archive");
    if (Result r = lockMessageStoreWithin(stores.archive, waitMs, stop); !r.ok()) return failed(r, "archive");
    std::string archive;
    if (Result r = readMessageStore(stores.archive, archive); !r.ok()) return failed(r, "archive");
    const OutboxPlan plan = planOutbox(current, delivered, archive, changed);
    if (!plan.archiveAppend.empty())
        if (Result r = appendRecord(stores.archive, plan.archiveAppend); !r.ok()) return failed(r, "archive");
    if (plan.remaining != current)
        if (Result r = rewriteMessageStore(stores.file, plan.remaining); !r.ok()) return failed(r, "message file");
    return {Result{}, "", plan.moved, plan.kept};
}

Result readLockedMessageFile(const FileEdge& disk, std::string_view messagePath, FileBytes& content, int waitMs,
                             const volatile std::sig_atomic_t* stop)
{
    MessageStore store;
    if (Result r = openExisting(store, disk, messagePath); !r.ok()) return r;
    Result result = lockMessageStoreWithin(store, waitMs, stop);
    if (result.ok()) result = readMessageStore(store, content);
    (void)closeMessageStore(store);
    return result;
}

namespace {

// Reads a plain file without following a link; false when it cannot.
bool readPlainFile(const FileEdge& disk, const std::string& path, std::string& content)
{
    int fd = -1;
    if (!openFile(disk, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, fd).ok()) return false;
    struct stat info {};
    const bool ok = lookUpOpen(disk, fd, info).ok() && S_ISREG(info.st_mode) && readToEnd(disk, fd, content).ok();
    (void)closeFile(disk, fd);
    return ok;
}

}  // namespace

std::vector<std::string> clearStaleTemporaries(const FileEdge& disk, std::string_view messagePath,
                                               std::string_view current)
{
    const std::string path(messagePath);
    const std::string directory = directoryOf(path);
    const std::string base = baseNameOf(path);
    std::vector<std::string> left;
    std::vector<std::string> names;
    if (!listDirectory(disk, directory, names).ok()) return left;
    // What the file and its archive hold, read once a temporary is found.
    std::string archive;
    RecordPool known;
    bool read = false;
    for (const std::string& entry : names) {
        if (!isTemporaryOf(entry, base)) continue;
        const std::string name = directory + "/" + entry;
        // In a shared folder another user's rewrite may be under way: only
        // our own are ours to remove.
        struct stat info {};
        if (!lookUp(disk, name, Links::keep, info).ok() || info.st_uid != geteuid()) continue;
        if (!read) {
            (void)readPlainFile(disk, archivePathOf(messagePath), archive);
            known = poolOf(recordsIn(current));
            for (const std::string_view record : recordsIn(archive)) ++known[record];
            read = true;
        }
        std::string content;
        bool covered = readPlainFile(disk, name, content);
        for (const std::string_view record : recordsIn(content))
            if (covered && known.find(record) == known.end()) covered = false;
        if (!covered || !removeFile(disk, name).ok()) left.push_back(name);
    }
    return left;
}
