#include "console/message_file.h"

std::optional<std::string_view> checkFileName(std::string_view) { return std::nullopt; }
void openMessageFile(std::string_view) {}
void writeFileLine(std::string_view) {}
void flushMessageFile() {}
void closeMessageFile() {}
bool messageFileOpen() { return false; }
bool closeMessageFileQuietly() { return true; }
