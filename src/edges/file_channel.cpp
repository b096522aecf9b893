// The message-file channel: checks the typed name, opens (or creates) the
// file without ever blocking, finds the append position near its end, and
// writes lines through a 512-byte buffer that a flush also syncs to disk.
// Every refusal of the file system is handed back as its error number.
#include "edges/file_channel.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "model/text.h"

namespace {

constexpr std::string_view badFileNameOrNumber = "Bad file name or number";
constexpr std::string_view badFileName = "Bad file name";
constexpr std::string_view deviceUnavailable = "Device unavailable";
constexpr std::string_view pathFileAccessError = "Path/File access error";
constexpr std::size_t tailLength = 128;
constexpr char endOfFileMark = 0x1A;

struct Channel {
    int fd = -1;
    off_t position = 0;  // where the buffer's first byte goes
    std::array<char, messageFileBufferSize> buffer{};
    std::size_t used = 0;
};

Channel channel;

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

// Writes the buffered bytes at the write position, as far as the file
// takes them; what could not be written stays in the buffer. 0, or the
// error code of the failure.
int writeBuffered()
{
    std::size_t done = 0;
    int error = 0;
    while (done < channel.used) {
        ssize_t n = pwrite(channel.fd, channel.buffer.data() + done, channel.used - done, channel.position);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) {
            error = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
        channel.position += n;
    }
    std::memmove(channel.buffer.data(), channel.buffer.data() + done, channel.used - done);
    channel.used -= done;
    return error;
}

int syncFile()
{
    while (fsync(channel.fd) != 0) {
        if (errno == EINTR) continue;
        // File systems that cannot sync say so; the bytes were still written.
        if (errno == EINVAL || errno == EROFS) return 0;
        return errno;
    }
    return 0;
}

// Closes the descriptor; the channel counts as closed whatever close says.
int closeDescriptor()
{
    int fd = channel.fd;
    channel.fd = -1;
    channel.used = 0;
    if (close(fd) == 0 || errno == EINTR) return 0;
    return errno;
}

int readTail(int fd, off_t start, char* bytes, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = pread(fd, bytes + done, length - done, start + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;  // the file shrank meanwhile: its end is what counts
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The append position: the first end-of-file mark among the last 128
// bytes when nothing but such marks follows it, else the end of the file.
int findAppendPosition(int fd, off_t size, off_t& position)
{
    position = size;
    std::size_t length = size < static_cast<off_t>(tailLength) ? static_cast<std::size_t>(size) : tailLength;
    if (length == 0) return 0;
    std::array<char, tailLength> tail{};
    off_t start = size - static_cast<off_t>(length);
    if (int error = readTail(fd, start, tail.data(), length)) return error;
    std::string_view bytes(tail.data(), length);
    std::size_t mark = bytes.find(endOfFileMark);
    if (mark != std::string_view::npos && bytes.find_first_not_of(endOfFileMark, mark) == std::string_view::npos)
        position = start + static_cast<off_t>(mark);
    return 0;
}

// The error a name that exists but is no plain file gets: a directory
// reads as EISDIR, anything else as a missing device; 0 for a plain file.
int refuseKind(const struct stat& info)
{
    if (S_ISREG(info.st_mode)) return 0;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    return ENODEV;
}

// Opens for reading and writing, creating a missing file, and gives its
// descriptor and size. O_NONBLOCK keeps a FIFO or device that slipped past
// the check from blocking the open.
int openFile(const std::string& path, int& fd, off_t& size)
{
    struct stat info{};
    if (stat(path.c_str(), &info) == 0)
        if (int refusal = refuseKind(info)) return refusal;
    do fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    int refusal = fstat(fd, &info) != 0 ? errno : refuseKind(info);
    if (refusal) {
        close(fd);
        return refusal;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size = info.st_size;
    return 0;
}

int appendToBuffer(std::string_view bytes)
{
    while (!bytes.empty()) {
        std::size_t room = channel.buffer.size() - channel.used;
        std::size_t n = bytes.size() < room ? bytes.size() : room;
        std::memcpy(channel.buffer.data() + channel.used, bytes.data(), n);
        channel.used += n;
        bytes.remove_prefix(n);
        if (channel.used == channel.buffer.size())
            if (int error = writeBuffered()) return error;
    }
    return 0;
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

int openChannel(std::string_view name)
{
    if (channelOpen())
        if (int error = closeChannel()) return error;
    // A file size limit must show as a full disk, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    int fd = -1;
    off_t size = 0;
    if (int error = openFile(std::string(name), fd, size)) return error;
    off_t position = 0;
    if (int error = findAppendPosition(fd, size, position)) {
        close(fd);
        return error;
    }
    channel.fd = fd;
    channel.position = position;
    channel.used = 0;
    return 0;
}

int writeChannelLine(std::string_view text)
{
    if (!channelOpen()) return EBADF;
    if (int error = appendToBuffer(text)) return error;
    return appendToBuffer("\r\n");
}

int flushChannel()
{
    if (!channelOpen()) return 0;
    int error = writeBuffered();
    if (!error) error = syncFile();
    return error;
}

int closeChannel()
{
    if (!channelOpen()) return 0;
    if (int error = flushChannel()) return error;
    return closeDescriptor();
}

bool channelOpen() { return channel.fd >= 0; }

bool closeChannelQuietly()
{
    if (!channelOpen()) return true;
    int error = writeBuffered();
    if (!error) error = syncFile();
    int closeError = closeDescriptor();
    return error == 0 && closeError == 0;
}
