#include "output/message_record.h"

MessageRecord buildMessageRecord(const Workspace&, const std::string&) { return {}; }
std::optional<std::string_view> findRecordFault(const MessageRecord&) { return std::nullopt; }
