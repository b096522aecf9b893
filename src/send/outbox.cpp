// The move of delivered records from the message file to its sent archive.
#include "send/outbox.h"

#include <cerrno>
#include <sys/stat.h>

#include "check/message_reader.h"

namespace {

std::string_view bytesOf(std::string_view content, std::size_t begin, std::size_t end)
{
    return content.substr(begin, end - begin);
}

// Takes `bytes` out of `pool` when it is there; true when it was.
bool takeFrom(std::vector<std::string_view>& pool, std::string_view bytes)
{
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (pool[i] != bytes) continue;
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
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
    if (!out.empty() && out.back() != '\n') out += "\r\n";
}

bool endsWithLogOff(const MessageFileView& view)
{
    for (auto item = view.items.rbegin(); item != view.items.rend(); ++item) {
        if (item->kind == ItemKind::blank || item->kind == ItemKind::padding) continue;
        return item->kind == ItemKind::logOff;
    }
    return false;
}

// The remaining content: the items of the file that stay, in order.
std::string remainingContent(std::string_view current, const MessageFileView& view, std::vector<std::string_view>& pool,
                             std::size_t& moved, std::size_t& kept)
{
    std::string remaining;
    std::string_view lastLogOff;
    for (const FileItem& item : view.items) {
        const std::string_view bytes = bytesOf(current, item.begin, item.end);
        switch (item.kind) {
        case ItemKind::record:
            if (takeFrom(pool, bytes)) {
                ++moved;
                continue;
            }
            ++kept;
            appendWholeLines(remaining, bytes);
            break;
        case ItemKind::command: appendWholeLines(remaining, bytes); break;
        case ItemKind::logOff: lastLogOff = bytes; break;
        case ItemKind::blank:
        case ItemKind::padding: break;
        }
    }
    if (kept > 0 && endsWithLogOff(view)) appendWholeLines(remaining, lastLogOff);
    return remaining;
}

}  // namespace

OutboxPlan planOutbox(std::string_view current, const std::vector<std::string>& delivered, std::string_view archive)
{
    OutboxPlan plan;
    std::vector<std::string_view> inArchive = recordsIn(archive);
    for (const std::string& record : delivered)
        if (!takeFrom(inArchive, record)) appendWholeLines(plan.archiveAppend, record);
    std::vector<std::string_view> pool(delivered.begin(), delivered.end());
    const MessageFileView view = readMessageFile(current);
    plan.remaining = remainingContent(current, view, pool, plan.moved, plan.kept);
    return plan;
}

std::string archivePathOf(std::string_view messagePath) { return std::string(messagePath) + ".sent"; }

namespace {

StoreResult openExisting(MessageStore& store, std::string_view path)
{
    struct stat info {};
    if (stat(std::string(path).c_str(), &info) != 0) return StoreResult{errno};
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

OutboxResult failed(StoreResult status, const char* step) { return {status, step}; }

}  // namespace

OutboxResult commitDelivered(std::string_view messagePath, const std::vector<std::string>& delivered)
{
    if (delivered.empty()) return {};
    OpenStores stores;
    const std::string archivePath = archivePathOf(messagePath);
    if (StoreResult r = openExisting(stores.file, messagePath); !r.ok()) return failed(r, "message file");
    if (StoreResult r = lockMessageStore(stores.file); !r.ok()) return failed(r, "message file");
    std::string current;
    if (StoreResult r = readMessageStore(stores.file, current); !r.ok()) return failed(r, "message file");
    if (StoreResult r = openMessageStore(stores.archive, archivePath); !r.ok()) return failed(r, "archive");
    if (StoreResult r = lockMessageStore(stores.archive); !r.ok()) return failed(r, "archive");
    std::string archive;
    if (StoreResult r = readMessageStore(stores.archive, archive); !r.ok()) return failed(r, "archive");
    const OutboxPlan plan = planOutbox(current, delivered, archive);
    if (!plan.archiveAppend.empty())
        if (StoreResult r = appendRecord(stores.archive, plan.archiveAppend); !r.ok()) return failed(r, "archive");
    if (plan.remaining != current)
        if (StoreResult r = rewriteMessageStore(stores.file, plan.remaining); !r.ok()) return failed(r, "message file");
    return {StoreResult{}, "", plan.moved, plan.kept};
}

StoreResult readLockedMessageFile(std::string_view messagePath, std::string& content)
{
    MessageStore store;
    if (StoreResult r = openExisting(store, messagePath); !r.ok()) return r;
    StoreResult result = lockMessageStore(store);
    if (result.ok()) result = readMessageStore(store, content);
    (void)closeMessageStore(store);
    return result;
}
