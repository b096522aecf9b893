// The message-file channel: the one file the program writes, opened for
// appending, written line by line through a 512-byte buffer.
#pragma once

#include <optional>
#include <source_location>
#include <string_view>

inline constexpr std::size_t messageFileBufferSize = 512;

// The message for a name refused before any file is touched, if any.
std::optional<std::string_view> checkFileName(std::string_view name);

// The fatal report's message for a system error code met while opening,
// writing, syncing or closing the file.
std::string_view fileErrorMessage(int error);

// Each of these ends the run through fatalError when the file system
// refuses; the report names the place they were called from.
void openMessageFile(std::string_view name, std::source_location where = std::source_location::current());
void writeFileLine(std::string_view text, std::source_location where = std::source_location::current());
// Writes the buffer and syncs the file to disk.
void flushMessageFile(std::source_location where = std::source_location::current());
void closeMessageFile(std::source_location where = std::source_location::current());
bool messageFileOpen();

// For the ends of a run: writes and closes the file without ever calling
// fatalError; true when everything reached the file. Safe to call when no
// file is open, and more than once.
bool closeMessageFileQuietly();
