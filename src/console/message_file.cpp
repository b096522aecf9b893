// The message-file operations: the name the operator typed is checked, and
// the file channel's failures become the fatal report, with the message
// the failure table gives their error numbers.
#include "console/message_file.h"

#include <cctype>

#include "console/console_state.h"
#include "console/fatal.h"
#include "console/run.h"
#include "edges/file_channel.h"
#include "base/text.h"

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

void failOn(Run& run, const Result& result, std::source_location where)
{
    if (!result.ok())
        fatalError(run, result.kind == ResultKind::refused ? result.words : std::string(fileErrorMessage(result)), where);
}

}  // namespace

Result checkFileName(std::string_view name)
{
    if (name.empty()) return refusal(std::string(badFileNameOrNumber));
    if (namesDevice(name)) return refusal(std::string(deviceUnavailable));
    for (std::size_t i = 0; i < name.size(); ++i)
        if (!usableCharacter(name, i)) return refusal(std::string(badFileName));
    // Drive letters name no place on this system; a name such as "A:MSG"
    // asks for a drive that does not exist here.
    if (startsWithDrive(name)) return refusal(std::string(deviceUnavailable));
    return {};
}

std::string_view fileErrorMessage(const Result& failure)
{
    switch (troubleOf(failure)) {
    case FileTrouble::noFileOpen: return badFileNameOrNumber;
    case FileTrouble::notFound: return "Path not found";
    case FileTrouble::badName: return badFileName;
    case FileTrouble::noAccess: return pathFileAccessError;
    case FileTrouble::permissionDenied: return "Permission denied";
    case FileTrouble::diskFull: return "Disk full";
    case FileTrouble::noDevice: return deviceUnavailable;
    case FileTrouble::notReady: return "Disk not ready";
    case FileTrouble::badMedium: return "Disk-media error";
    case FileTrouble::deviceError: return "Device I/O error";
    case FileTrouble::other: return pathFileAccessError;
    }
    return pathFileAccessError;
}

void openMessageFile(Run& run, std::string_view name, std::source_location where)
{
    if (runEnding(run)) return;
    if (const Result named = checkFileName(name); !named.ok()) return failOn(run, named, where);
    failOn(run, openChannel(run.channel, run.disk, name), where);
}

void writeFileLine(Run& run, std::string_view text, std::source_location where)
{
    if (runEnding(run)) return;
    failOn(run, writeChannelLine(run.channel, text), where);
}

void flushMessageFile(Run& run, std::source_location where)
{
    if (runEnding(run)) return;
    failOn(run, flushChannel(run.channel), where);
}

void writeLogOffLine(Run& run, std::string_view text, std::source_location where)
{
    if (runEnding(run)) return;
    failOn(run, writeChannelLogOff(run.channel, text), where);
}

void closeMessageFile(Run& run, std::source_location where)
{
    if (runEnding(run)) return;
    failOn(run, closeChannel(run.channel), where);
}

bool messageFileOpen(Run& run) { return channelOpen(run.channel); }
