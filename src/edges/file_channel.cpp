// The message-file channel: opens (or creates) the file without ever
// blocking, and gathers each record's lines so that a
// flush appends the record whole, under the file's lock, to the file the
// name leads to at that moment (see edges/message_store.h).
// Every refusal of the file system is handed back as a Result with its
// error number.
#include "edges/file_channel.h"

#include "radiogram/message_format.h"

#include <cerrno>
#include <string>

Result openChannel(MessageChannel& channel, const FileEdge& disk, std::string_view name)
{
    if (channelOpen(channel))
        if (Result r = closeChannel(channel); !r.ok()) return r;
    channel.pending.clear();
    return openMessageStore(channel.store, disk, name);
}

Result writeChannelLine(MessageChannel& channel, std::string_view text)
{
    if (!channelOpen(channel)) return Result{EBADF};
    channel.pending.append(text);
    channel.pending.append(messageLineEnd);
    return {};
}

Result flushChannel(MessageChannel& channel)
{
    if (!channelOpen(channel) || channel.pending.empty()) return {};
    // Whether it landed or the file was put back as it was, the record is
    // done with: a failure is reported, never retried behind the report.
    Result result = appendRecord(channel.store, channel.pending);
    channel.pending.clear();
    return result;
}

Result writeChannelLogOff(MessageChannel& channel, std::string_view line)
{
    if (!channelOpen(channel)) return Result{EBADF};
    if (Result r = flushChannel(channel); !r.ok()) return r;
    return appendLogOffLine(channel.store, fileLine(line));
}

Result closeChannel(MessageChannel& channel)
{
    if (!channelOpen(channel)) return {};
    if (Result r = flushChannel(channel); !r.ok()) return r;
    return closeMessageStore(channel.store);
}

bool channelOpen(const MessageChannel& channel) { return channel.store.fd >= 0; }

bool closeChannelQuietly(MessageChannel& channel)
{
    if (!channelOpen(channel)) return true;
    const Result flushed = flushChannel(channel);
    const Result closed = closeMessageStore(channel.store);
    return flushed.ok() && closed.ok();
}

Result writeChannelRecovery(MessageChannel& channel, std::string_view bytes, std::string& usedName)
{
    if (channel.store.path.empty()) return Result{EBADF};
    return writeRecoveryFile(channel.store.disk, channel.store.path, bytes, usedName);
}
