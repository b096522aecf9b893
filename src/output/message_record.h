// The lines of one message as previewed and appended to the message file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/workspace.h"

struct MessageRecord {
    std::vector<std::string> lines;  // in file order, "ST " line to "/EX"
};

MessageRecord buildMessageRecord(const Workspace& ws, const std::string& preambleLine);

// Why the bulletin board would not take the record as one message, if so.
std::optional<std::string_view> findRecordFault(const MessageRecord& record);
