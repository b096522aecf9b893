// The lines of one message as previewed and appended to the message file:
// the bulletin board's send command, the radiogram and its end line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "radiogram/message_format.h"  // the record's layout
#include "workspace/workspace.h"  // HeaderField and the field counts

struct MessageRecord {
    std::vector<std::string> lines;  // in file order, "ST " line to "/EX"
    int textLines = 0;               // how many message text lines it holds
};

// The message's own fields as the header form and the editor keep them:
// the 14 header fields ([1..14], HeaderField) and the 15 text lines
// ([1..15]). Nothing of the editor's state (cursor, last key) goes in.
struct MessageFields {
    const std::array<std::string, headerFieldCount + 1>& header;
    const std::array<std::string, textLineCount + 1>& text;
};

MessageRecord buildMessageRecord(const MessageFields& message, const std::string& preambleLine);

// The record with the three empty lines the preview adds: after the
// preamble, after the addressee's phone and before the signature.
std::vector<std::string> previewLines(const MessageRecord& record);

// The width of the row where the preview says what is wrong: row 24 from
// column 20.
inline constexpr std::size_t faultRowWidth = 61;

// Why the record is not saved, if so, in at most faultRowWidth
// characters: the bulletin board would not take it as one message (it
// would refuse the routing line, or end or cancel the message early and
// run the lines after as commands), or the check of the message file
// would call it an error, and the sender would hold it back.
std::optional<std::string> findRecordFault(const MessageRecord& record);

// What the check of the message file would warn about in the record, the
// first finding in at most faultRowWidth characters; it is saved all the same.
std::optional<std::string> findRecordWarning(const MessageRecord& record);

// Every warning of the check for the record, in its order, each in at most
// faultRowWidth characters.
std::vector<std::string> findRecordWarnings(const MessageRecord& record);

// The preview's warning row: the first warning and, when there are more,
// how many and where they are all shown, in at most faultRowWidth
// characters; empty without a warning.
std::string warningRow(const std::vector<std::string>& warnings);
