// The message-file operations the screens call. Each one ends the run
// through fatalError when the file system refuses; the report names the
// place it was called from.
#pragma once

#include <source_location>
#include <string_view>

void openMessageFile(std::string_view name, std::source_location where = std::source_location::current());
void writeFileLine(std::string_view text, std::source_location where = std::source_location::current());
// Writes the buffer and syncs the file to disk.
void flushMessageFile(std::source_location where = std::source_location::current());
void closeMessageFile(std::source_location where = std::source_location::current());
bool messageFileOpen();
