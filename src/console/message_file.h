// The message-file channel: the one file the program writes, opened for
// appending, written line by line through a 512-byte buffer.
#pragma once

#include <optional>
#include <string_view>

// The message for a name refused before any file is touched, if any.
std::optional<std::string_view> checkFileName(std::string_view name);

// Each of these ends the run through fatalError when the file system refuses.
void openMessageFile(std::string_view name);
void writeFileLine(std::string_view text);
void flushMessageFile();  // writes the buffer and syncs the file to disk
void closeMessageFile();
bool messageFileOpen();

// For the ends of a run: writes and closes the file without ever calling
// fatalError; true when everything reached the file.
bool closeMessageFileQuietly();
