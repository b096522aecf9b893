// The rules the bulletin board and the NTS apply to a message file read
// by message_reader.h: pure, items in, findings out. The whole file at
// once (checkMessageFile), or item by item (startCheck, checkItem,
// finishCheck), the first step of which can run for many items at once
// (findItemFindings, then settleItem in file order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "radiogram/radiogram_rules.h"
#include "reading/hash_tables.h"
#include "reading/message_reader.h"

// True when `next` is `run` again on the line after it: the two are one
// finding over more lines.
[[nodiscard]] bool continuesRun(const Finding& run, const Finding& next);

// Appends `finding` to `to`, as one more line of the last finding there
// when it continues it.
void addFinding(std::vector<Finding>& to, Finding&& finding);

// Every finding in the file, in line order; the same finding on lines in
// a row is one, over those lines. Texts hold printable ASCII only.
[[nodiscard]] std::vector<Finding> checkMessageFile(const MessageFileView& file);

// The rules over a file read item by item (readNextItem). Give every item
// to checkItem in order, then call finishCheck. Findings come out in line
// order as soon as they are certain; what depends on later lines (a log-off
// line before a later record) is held back until it is known.
struct FileCheck {
    std::size_t records = 0;               // records seen so far
    PrintTable prints;                     // one per record unlike every earlier one
    std::vector<Finding> held;             // findings since a log-off line no record has followed yet
    std::vector<std::size_t> heldLogOffs;  // positions in `held` of those log-off lines' errors
    std::vector<std::uint8_t> lineClasses; // room for what kinds of bytes each line of a record holds
    NumberTable numbers;                   // the message numbers seen, each with its station
    std::vector<Finding> found;            // room for the findings of one item
    std::vector<Finding> room;             // and for the rules to find them in
    std::unordered_map<std::string, int> bulletinIds;  // each id on a send line (upper case): its first line
};

// `expectedRecords`: about how many records the file holds, so that the
// table of their hashes does not have to grow.
[[nodiscard]] FileCheck startCheck(std::size_t expectedRecords = 0);
// Appends to `findings` what is certain after `item` (for a record, `record`
// holds it).
void checkItem(FileCheck& check, const FileItem& item, const FileRecord& record, std::vector<Finding>& findings);
// Appends the findings held back till the end of the file.
void finishCheck(FileCheck& check, std::vector<Finding>& findings);

// checkItem in two steps, so that the first can run for many items at once
// (pieces of a file in parallel): what the rules find in the item on its
// own, then, in file order, what depends on the items before and after it
// (the double-save warning, a log-off line's error, the record's position).
struct ItemFindings {
    ItemKind kind = ItemKind::command;
    int firstLine = 0;
    std::size_t begin = 0;        // [begin, end): the item's bytes in the file
    std::size_t end = 0;
    bool hashed = false;          // a record with an addressee or a text: `hash` is theirs
    std::uint64_t hash = 0;
    std::uint64_t checkHash = 0;  // a second hash of them, unlike the first
    std::string bulletinId;       // the id on its send line, in upper case; empty when none
    std::size_t first = 0;        // [first, last): its findings, sorted by line
    std::size_t atFirstLine = 0;  // those before this one are on firstLine
    std::size_t last = 0;
    std::uint64_t numberKey = 0;  // a radiogram's station and message number; 0: none
    int numberLine = 0;           // its preamble line
    std::size_t afterNumberLine = 0;  // those from this one on come after the preamble line
};

// Appends the item's own findings to `findings`. `lineClasses` and `room`
// are room kept from one call to the next. Findings about the record from
// beyond these rules may stand in `room`: they are taken over, first among
// the findings of their line, and `room` is empty afterwards.
[[nodiscard]] ItemFindings findItemFindings(const FileItem& item, const FileRecord& record, std::vector<Finding>& findings,
                                            std::vector<std::uint8_t>& lineClasses, std::vector<Finding>& room);
// For an empty line (with its line end) right after a run of them whose
// finding is the last of `found` and of `items`: that finding takes one
// more line, as findItemFindings and the run would make it, at a fraction
// of the cost. False, and nothing changed, for any other item.
[[nodiscard]] bool extendsRunOfEmptyLines(const std::vector<ItemFindings>& items, std::vector<Finding>& found,
                                          const FileItem& item);

// Moves the item's findings out of `found` to `findings`, their lines
// moved on by `lineBase` (the lines of the file before the piece that was
// read), with what the earlier items tell.
void settleItem(FileCheck& check, const ItemFindings& item, std::vector<Finding>& found, int lineBase,
                std::vector<Finding>& findings);
// settleItem for the items of a piece, in order.
void settleItems(FileCheck& check, std::span<const ItemFindings> items, std::vector<Finding>& found, int lineBase,
                 std::vector<Finding>& findings);

// True when one of `findings` is an error in record `record`.
[[nodiscard]] bool recordHasError(const std::vector<Finding>& findings, std::size_t record);
