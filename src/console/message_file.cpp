// The message-file operations: the file channel's error numbers become the
// fatal report, with the message the failure table gives them.
#include "console/message_file.h"

#include <optional>

#include "console/fatal.h"
#include "console/run.h"
#include "edges/file_channel.h"

namespace {

void failOn(int error, std::source_location where)
{
    if (error) fatalError(fileErrorMessage(error), where);
}

}  // namespace

void openMessageFile(std::string_view name, std::source_location where)
{
    if (std::optional<std::string_view> refusal = checkFileName(name)) fatalError(*refusal, where);
    failOn(openChannel(currentRun().channel, name), where);
}

void writeFileLine(std::string_view text, std::source_location where)
{
    failOn(writeChannelLine(currentRun().channel, text), where);
}

void flushMessageFile(std::source_location where)
{
    failOn(flushChannel(currentRun().channel), where);
}

void writeLogOffLine(std::string_view text, std::source_location where)
{
    failOn(writeChannelLogOff(currentRun().channel, text), where);
}

void closeMessageFile(std::source_location where)
{
    failOn(closeChannel(currentRun().channel), where);
}

bool messageFileOpen() { return channelOpen(currentRun().channel); }
