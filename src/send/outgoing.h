// What the sender takes from a message file: for each record, the lines it
// sends the board (its send line with a bulletin id, its subject, its text
// lines, its end line), or why it holds the record back.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reading/message_reader.h"

inline constexpr std::size_t maxBidLength = 12;

struct OutgoingRecord {
    std::string_view number;         // the message number of its preamble
    std::string_view zip;
    std::string_view state;
    std::string bid;
    std::string sendLine;            // the record's send line, with " $bid" when it had none
    std::string_view subject;
    std::vector<std::string_view> body;  // the lines between the subject and the end line
    std::string_view endLine;
    std::string_view bytes;          // the record as it stands in the file
    bool heldBack = false;
    std::string heldBackWhy;         // printable text: the first error found
};

// The bulletin id of a record without one on its send line: a 64-bit hash
// of its bytes as 12 base-36 figures (62 bits: a station's own traffic
// does not repeat one in its lifetime), so that a resend of the same
// bytes carries the same id. The record holds the station's call already.
[[nodiscard]] std::string deriveBid(const FileRecord& record, std::string_view fileBytes);

// The id a record gets once the board stored it altered and its copy was
// killed: the id with the suffix "-1" (a suffix there already counts on,
// "-2" ... "-9", then "-1" again), cut to fit 12 characters, so that the
// resend is not answered by the id of the copy just killed.
[[nodiscard]] std::string alteredBid(std::string_view bid);

// The record's bytes with `bid` as the id on its send line.
[[nodiscard]] std::string recordWithBid(const OutgoingRecord& record, std::string_view bid);

// True for an id the board takes: 1 to 12 letters, figures, '_' or '-'.
[[nodiscard]] bool isValidBid(std::string_view bid);

// Why a record is held back for its first error: "line N: text".
[[nodiscard]] std::string heldBackWhy(const Finding& error);

// What is sent for `record` (read from `fileBytes`): held back with
// `firstError` when that is not empty, or for a line that could reach the
// board as anything but a line of the message.
[[nodiscard]] OutgoingRecord outgoingRecord(const FileRecord& record, std::string_view fileBytes, std::string firstError);

// The same without a first error, and with the id of a record that has
// none on its send line left for deriveBids: its `bid` empty, its send
// line without one.
[[nodiscard]] OutgoingRecord outgoingRecordBidLater(const FileRecord& record, std::string_view fileBytes);

// Derives the id of each record of `records` that is sent and has none
// yet, the same as deriveBid, and puts it on its send line; four records
// are hashed side by side, in about the time of one.
void deriveBids(std::span<OutgoingRecord> records);

// The columns that open a record's line in the sender's report: its
// number, zip and state ("-" for one it lacks), each cut and padded.
void appendRecordColumns(std::string& line, const OutgoingRecord& record);

// What a record's line says after its columns when it is held back:
// these words, then why.
inline constexpr std::string_view heldBackWords = "held back, ";
