// The message-file channel: checks the typed name, opens (or creates) the
// file without ever blocking, and gathers each record's lines so that a
// flush appends the record whole, under the file's lock, to the file the
// name leads to at that moment (see edges/message_store.h).
// Every refusal of the file system is handed back as its error number.
#include "edges/file_channel.h"

#include <cctype>
#include <cerrno>
#include <string>

#include "model/text.h"

namespace {

constexpr std::string_view badFileNameOrNumber = "Bad file name or number";
constexpr std::string_view badFileName = "Bad file name";
constexpr std::string_view deviceUnavailable = "Device unavailable";
constexpr std::string_view pathFileAccessError = "Path/File access error";

bool namesDevice(std::string_view name)
{
    static constexpr std::string_view devices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                   "LPT1", "LPT2", "LPT3", "PIPE"};
    if (name.size() < 5 || name[4] != ':') return false;
    for (std::string_view device : devices)
        if (equalsIgnoringCase(name.substr(0, 4), device)) return true;
    return false;
}

bool startsWithDrive(std::string_view name)
{
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

bool usableCharacter(std::string_view name, std::size_t i)
{
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 32 || c > 126) return false;
    if (c == ':') return i == 1 && startsWithDrive(name);
    return std::string_view("\"+,;<=>[]|*?").find(static_cast<char>(c)) == std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> checkFileName(std::string_view name)
{
    if (name.empty()) return badFileNameOrNumber;
    if (namesDevice(name)) return deviceUnavailable;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (!usableCharacter(name, i)) return badFileName;
    // Drive letters name no place on this system; a name such as "A:MSG"
    // asks for a drive that does not exist here.
    if (startsWithDrive(name)) return deviceUnavailable;
    return std::nullopt;
}

std::string_view fileErrorMessage(int error)
{
    switch (error) {
    case EBADF: return badFileNameOrNumber;  // no file open
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return "Path not found";
    case ENAMETOOLONG: return badFileName;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EMFILE:
    case ENFILE: return pathFileAccessError;
    case EROFS:
    case EAGAIN: return "Permission denied";
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return "Disk full";
    case ENXIO:
    case ENODEV: return deviceUnavailable;
    case ENOMEDIUM: return "Disk not ready";
    case EMEDIUMTYPE: return "Disk-media error";
    case EIO: return "Device I/O error";
    default: return pathFileAccessError;
    }
}

int openChannel(MessageChannel& channel, std::string_view name)
{
    if (channelOpen(channel))
        if (int error = closeChannel(channel)) return error;
    channel.pending.clear();
    return openMessageStore(channel.store, name).error;
}

int writeChannelLine(MessageChannel& channel, std::string_view text)
{
    if (!channelOpen(channel)) return EBADF;
    channel.pending.append(text);
    channel.pending.append("\r\n");
    return 0;
}

int flushChannel(MessageChannel& channel)
{
    if (!channelOpen(channel) || channel.pending.empty()) return 0;
    // Whether it landed or the file was put back as it was, the record is
    // done with: a failure is reported, never retried behind the report.
    const StoreResult result = appendRecord(channel.store, channel.pending);
    channel.pending.clear();
    return result.error;
}

int writeChannelLogOff(MessageChannel& channel, std::string_view line)
{
    if (!channelOpen(channel)) return EBADF;
    if (int error = flushChannel(channel)) return error;
    return appendLogOffLine(channel.store, std::string(line) + "\r\n").error;
}

int closeChannel(MessageChannel& channel)
{
    if (!channelOpen(channel)) return 0;
    if (int error = flushChannel(channel)) return error;
    return closeMessageStore(channel.store).error;
}

bool channelOpen(const MessageChannel& channel) { return channel.store.fd >= 0; }

bool closeChannelQuietly(MessageChannel& channel)
{
    if (!channelOpen(channel)) return true;
    const int error = flushChannel(channel);
    const int closeError = closeMessageStore(channel.store).error;
    return error == 0 && closeError == 0;
}

int writeChannelRecovery(MessageChannel& channel, std::string_view bytes, std::string& usedName)
{
    if (channel.store.path.empty()) return EBADF;
    return writeRecoveryFile(channel.store.path, bytes, usedName).error;
}
