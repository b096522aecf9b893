// What a pickup writes: the message as a record of a message file in the
// inbox, so that list, check and send read it as any other, and a line of
// what the record cannot hold in the log beside it; and the decision that
// keeps a message from being stored twice.
#pragma once

#include <string>
#include <string_view>

#include "reading/message_reader.h"
#include "pickup/board_read.h"

// A Ctrl-Z that ends the last text line is the sender's end of the text,
// which some boards keep: it is dropped (and the line with it, when it
// held nothing else).
void dropSendersEnd(ReadMessage& message);

// "ST 45000 @ NTSOH $101_N0BBS", the subject, the body, "/EX", each line
// ended by CR LF.
[[nodiscard]] std::string inboxRecord(const ReadMessage& message);

// Empty when `record` (built by inboxRecord) reads back as exactly one
// record with the message's zip, route, id, subject and body; otherwise
// what stands in the way (a body line that would end the record or start
// another, a Ctrl-Z, a field with a blank).
[[nodiscard]] std::string inboxRecordProblem(const ReadMessage& message, std::string_view record);

// The lines of a record between its subject and its "/EX" line, line ends
// included, as they stand in `fileBytes`; empty for a record without them.
[[nodiscard]] std::string_view recordBody(const FileRecord& record, std::string_view fileBytes);

// The body of the message as the inbox holds it.
[[nodiscard]] std::string inboxBody(const ReadMessage& message);

enum class TakeDecision {
    store,          // not in the inbox: store it, then kill it
    killOnly,       // the inbox holds it already (same id, same body): kill it only
    storeConflict,  // the inbox holds another message with its id: store it, do not kill it
};

[[nodiscard]] TakeDecision decideTake(std::string_view inboxBytes, std::string_view bid, std::string_view body);

// The log beside the inbox: INBOX.log.
[[nodiscard]] std::string inboxLogPathOf(std::string_view inboxPath);

struct LogFacts {
    std::string_view takenAt;  // UTC, ISO 8601: 2026-12-25T09:07:41Z
    std::string_view board;    // host:port, or the command of the link
    int listedSize = 0;
};

// One line, ended by LF, of tab-separated fields: taken, board, number,
// bulletin id, from, to, route, posted, size. Every byte of a field
// outside printable ASCII (a tab included) is written as \xNN, so no
// field can split the line or reach a terminal as a control sequence.
[[nodiscard]] std::string inboxLogLine(const LogFacts& facts, const ReadMessage& message);

// True when `log` holds a line of this message (its board number and id) already.
[[nodiscard]] bool logHoldsLine(std::string_view log, const ReadMessage& message);
