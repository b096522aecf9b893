// Moving what the board took out of the message file: the delivered
// records go, byte for byte, to the sent archive beside it (NAME.sent, a
// message file itself), and the file is rewritten to hold the rest.
//
// Order, all under the message file's lock: the archive is appended and
// synced first, then the file is replaced (temporary file, fsync, rename,
// fsync of the directory). A cut-off between the two leaves a record in
// both, never in neither; the next send then finds the board holding its
// id, counts it delivered, and does not append it to the archive again,
// because a record whose exact bytes stand in the archive already is not
// written there twice.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "edges/message_store.h"

struct OutboxPlan {
    std::string archiveAppend;   // the delivered records not yet in the archive
    std::string remaining;       // the new content of the message file
    std::size_t moved = 0;       // delivered records taken out of the file
    std::size_t kept = 0;        // records left in the file
};

// Plans the move for the file as it is now (`current`), the records the
// board took (`delivered`, their bytes as read before the send) and the
// archive as it is. The file keeps its records that were not delivered,
// in order and byte for byte, and every line outside a record as it was,
// in its place (a log-off line at its end stays last).
// A record that stays in the file with other bytes (a new bulletin id).
struct RecordChange {
    std::string from;
    std::string to;
};

// `changed` records that stay are written with their new bytes.
[[nodiscard]] OutboxPlan planOutbox(std::string_view current, const std::vector<std::string>& delivered,
                                    std::string_view archive, const std::vector<RecordChange>& changed = {});

[[nodiscard]] std::string archivePathOf(std::string_view messagePath);

struct OutboxResult {
    Result status;
    const char* failedStep = "";   // "archive" or "message file" on failure
    std::size_t moved = 0;
    std::size_t kept = 0;
};

// The file a message file's name leads to: the target of a symbolic link
// (whose directory then holds the archive and the temporary file), else
// the name itself.
[[nodiscard]] std::string messageFileTarget(const FileEdge& disk, std::string_view path);

// Whether the archive of `messagePath` can take records: missing, or a
// plain file; a symbolic link gives ELOOP (it is never followed).
[[nodiscard]] Result checkArchive(const FileEdge& disk, std::string_view messagePath);

// Takes the message file's lock (following its name; waiting at most
// `waitMs`, ended by `stop`), reads it and the archive again, and carries
// out planOutbox. Nothing is written when nothing was delivered or changed.
[[nodiscard]] OutboxResult commitDelivered(const FileEdge& disk, std::string_view messagePath,
                                           const std::vector<std::string>& delivered, int waitMs,
                                           const volatile std::sig_atomic_t* stop,
                                           const std::vector<RecordChange>& changed = {});

// Reads the message file under its lock (waiting as commitDelivered). A
// file that does not exist gives ENOENT and is not created.
[[nodiscard]] Result readLockedMessageFile(const FileEdge& disk, std::string_view messagePath, FileBytes& content,
                                           int waitMs, const volatile std::sig_atomic_t* stop);

// Removes the temporary files a rewrite cut off left beside the message
// file (NAME.tmpXXXXXX) when every record in them is in the file
// (`current`) or its archive; the names of those it leaves are returned.
// Another user's are not touched.
// For a caller that holds the session lock, so that no rewrite runs.
[[nodiscard]] std::vector<std::string> clearStaleTemporaries(const FileEdge& disk, std::string_view messagePath,
                                                             std::string_view current);
