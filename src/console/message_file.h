// The message-file operations the screens call. Each one ends the run
// through fatalError when the file system refuses; the report names the
// place it was called from and gives the failure its words. Once the end
// is decided they do nothing: the end writes what was buffered then.
#pragma once

#include "console/run.h"

#include <source_location>
#include <string_view>

#include "base/result.h"

// Refuses, in the report's words, a name that no file may have here; the
// check touches no file.
Result checkFileName(std::string_view name);

// The fatal report's message for a failure of the system met while
// opening, writing, syncing or closing the file.
std::string_view fileErrorMessage(const Result& failure);

void openMessageFile(Run& run, std::string_view name, std::source_location where = std::source_location::current());
void writeFileLine(Run& run, std::string_view text, std::source_location where = std::source_location::current());
// Appends the record written since the last flush, whole, and syncs it.
void flushMessageFile(Run& run, std::source_location where = std::source_location::current());
// Appends the log-off line, unless the file ends with one already.
void writeLogOffLine(Run& run, std::string_view text, std::source_location where = std::source_location::current());
void closeMessageFile(Run& run, std::source_location where = std::source_location::current());
bool messageFileOpen(Run& run);
