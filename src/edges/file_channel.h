// The message-file channel: the one file the program writes. The lines of
// a record are gathered and appended whole at the flush; each append
// follows the file's name and takes its lock. Every operation gives a
// Result with the system's error number; the console turns a failure into
// the fatal report and gives it its words.
#pragma once

#include <string>
#include <string_view>

#include "edges/message_store.h"

// The one message file of a run and the lines of the record being gathered
// for it. Owned by the run; closed by the run's end.
struct MessageChannel {
    MessageStore store;
    std::string pending;
};

// Opens (or creates) the file, closing a file that is open first. A name
// that exists but is no plain file gives EISDIR for a directory and ENODEV
// for anything else.
Result openChannel(MessageChannel& channel, const FileEdge& disk, std::string_view name);
// Adds the text and a CR LF to the record being gathered; nothing reaches
// the file yet. A failure with EBADF when no file is open.
Result writeChannelLine(MessageChannel& channel, std::string_view text);
// Appends the gathered record whole and syncs it to disk; on a failure the
// file is left as it was. Ok when nothing is gathered or no file is open.
Result flushChannel(MessageChannel& channel);
// Flushes, then appends the log-off line unless the file ends with one.
Result writeChannelLogOff(MessageChannel& channel, std::string_view line);
// Flushes and closes. On a refusal of the flush the file stays open.
Result closeChannel(MessageChannel& channel);
bool channelOpen(const MessageChannel& channel);

// For the ends of a run: writes and closes the file whatever fails on the
// way; true when everything reached the file. Safe to call when no file is
// open, and more than once.
bool closeChannelQuietly(MessageChannel& channel);

// Writes `bytes` to a new recovery file beside the message file (see
// writeRecoveryFile) and gives its name. EBADF when no file was opened.
Result writeChannelRecovery(MessageChannel& channel, std::string_view bytes, std::string& usedName);
