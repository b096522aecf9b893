// The message-file channel: the one file the program writes, opened for
// appending, written line by line through a 512-byte buffer. Every
// operation gives 0 or the system's error number; the console turns a
// refusal into the fatal report.
#pragma once

#include <optional>
#include <string_view>

inline constexpr std::size_t messageFileBufferSize = 512;

// The message for a name refused before any file is touched, if any.
std::optional<std::string_view> checkFileName(std::string_view name);

// The fatal report's message for a system error code met while opening,
// writing, syncing or closing the file.
std::string_view fileErrorMessage(int error);

// Opens (or creates) the file and finds its append position, closing a
// file that is open first. A name that exists but is no plain file gives
// EISDIR for a directory and ENODEV for anything else.
[[nodiscard]] int openChannel(std::string_view name);
// Buffers the text and a CR LF; a full buffer is written on the way.
// EBADF when no file is open.
[[nodiscard]] int writeChannelLine(std::string_view text);
// Writes the buffer and syncs the file to disk; 0 when no file is open.
[[nodiscard]] int flushChannel();
// Flushes and closes. On a refusal of the flush the file stays open.
[[nodiscard]] int closeChannel();
bool channelOpen();

// For the ends of a run: writes and closes the file whatever fails on the
// way; true when everything reached the file. Safe to call when no file is
// open, and more than once.
bool closeChannelQuietly();
