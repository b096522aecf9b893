// The reader of a message file (an upload script for the bulletin board)
// and the rules the board and the NTS apply to it. Both are pure: bytes in,
// items and findings out. Every text in the results is a view into the
// bytes given to readMessageFile, so those bytes must outlive the results.
//
// A record runs from a send line ("ST zip @ NTSst", or another send
// command) to its "/EX" line: subject, preamble, addressee lines, text,
// signature, optional return lines. Lines outside records are what the
// board runs as commands: the log-off line "B" and anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "model/radiogram_rules.h"
#include "model/record_lines.h"
#include "model/text_rules.h"

// How a line of the file ends.
enum class LineEnd { crlf, lf, none };

struct FileLine {
    int number = 0;           // counted from 1
    std::size_t begin = 0;    // first byte of the line in the file
    std::size_t end = 0;      // one past its line end: [begin, end) is the line as stored
    std::string_view text;    // the line without its line end
    LineEnd ending = LineEnd::crlf;
};

// Consecutive lines of a record: positions in FileRecord::lines.
struct LineRange {
    std::size_t first = 0;
    std::size_t count = 0;
};

struct FileRecord {
    std::vector<FileLine> lines;  // send line to "/EX" (or to the last line it holds)
    int firstLine = 0;            // line numbers in the file, counted from 1
    int lastLine = 0;
    std::size_t begin = 0;        // [begin, end): the record's bytes, line ends included
    std::size_t end = 0;
    SendLine send;
    bool hasSubject = false;
    std::string_view subject;
    bool hasPreamble = false;
    Preamble preamble;
    LineRange addressee;          // name, street, town, phone (as many as given)
    LineRange text;               // the message text
    LineRange signature;          // none or one line
    LineRange returnLines;        // the optional return address lines
    bool hasEnd = false;          // it ends with its "/EX" line
    bool endsFile = false;        // it has no "/EX" and the end of the file ends it
};

enum class ItemKind {
    record,   // a message record
    logOff,   // "B" or "BYE": the board ends the connection
    command,  // any other line outside a record: the board runs it as a command
    blank,    // an empty line (or blanks only) outside a record
    padding,  // Ctrl-Z bytes after the last line end (old end-of-file padding)
};

// One piece of the file in order: a record, or a single line outside one.
struct FileItem {
    ItemKind kind = ItemKind::command;
    std::size_t record = 0;       // kind record: position in MessageFileView::records
    int firstLine = 0;            // counted from 1
    int lastLine = 0;
    std::size_t begin = 0;        // [begin, end): the bytes, line ends included
    std::size_t end = 0;
    std::string_view text;        // other kinds: the line without its line end
};

struct MessageFileView {
    std::vector<FileRecord> records;
    std::vector<FileItem> items;  // every line of the file belongs to exactly one item
    int lineCount = 0;
};

// Reads the bytes of a message file into its items. Any bytes are read;
// what is wrong with them is for checkMessageFile to say.
[[nodiscard]] MessageFileView readMessageFile(std::string_view bytes);
// The results would point into a string that is gone at the end of the call.
MessageFileView readMessageFile(std::string&& bytes) = delete;
[[nodiscard]] inline MessageFileView readMessageFile(const char* bytes)
{
    return readMessageFile(std::string_view(bytes));
}

// Reads a file item by item from a window of its bytes, so that a file of
// any size can be read in pieces with little memory. bytes[0] is the byte
// at `base` in the file; `final` says that the window reaches the end of
// the file. Positions in the items are positions in the file; texts are
// views into the window.
struct ItemCursor {
    std::string_view bytes;
    std::size_t base = 0;
    bool final = true;
    bool sendLineFollows = false;  // the window ends where a send line starts (a piece cut there)
    std::size_t at = 0;        // the next item starts here in `bytes`
    int lineNumber = 0;        // the lines of the file before it
    std::vector<Word> words;   // room for the words of a line, kept from one record to the next
};

enum class ItemRead {
    item,      // the next item is in `item` (a record also in `record`)
    needMore,  // the next item does not end inside the window: the cursor stays put
    end,       // the window is final and read to its end
};

// A cursor at the start of `bytes`, the whole file or the part of it from
// `base` to its end.
[[nodiscard]] inline ItemCursor cursorOver(std::string_view bytes, std::size_t base = 0)
{
    ItemCursor cursor;
    cursor.bytes = bytes;
    cursor.base = base;
    return cursor;
}

// Where the last line of `bytes` that opens a record whatever stands
// before it (a full send line "ST zip @ route") begins, when it ends inside
// `bytes`; 0 when there is none after the first line. A file cut there can
// be read in two pieces with the same items.
[[nodiscard]] std::size_t lastRecordStart(std::string_view bytes);

// Reads the item at the cursor and moves past it. `record` is filled in for
// a record and keeps the room of its vectors from one call to the next.
// readMessageFile is this in a loop over the whole file.
[[nodiscard]] ItemRead readNextItem(ItemCursor& cursor, FileItem& item, FileRecord& record);

// The lines of a record in `range`.
[[nodiscard]] std::span<const FileLine> linesOf(const FileRecord& record, LineRange range);

// True when `next` is `run` again on the line after it: the two are one
// finding over more lines.
[[nodiscard]] bool continuesRun(const Finding& run, const Finding& next);

// Appends `finding` to `to`, as one more line of the last finding there
// when it continues it.
void addFinding(std::vector<Finding>& to, Finding&& finding);

// Every finding in the file, in line order; the same finding on lines in
// a row is one, over those lines. Texts hold printable ASCII only.
[[nodiscard]] std::vector<Finding> checkMessageFile(const MessageFileView& file);

// What the rules keep of a record for the double-save warning: a hash of
// its addressee and text, and where to read it again to compare.
struct RecordPrint {
    std::uint64_t hash = 0;
    std::size_t begin = 0;       // [begin, end): the record's bytes in the file
    std::size_t end = 0;
    int firstLine = 0;
    std::uint32_t sameHash = 0;  // the next print with this hash, plus one; 0: none
};

// The record of the file at [begin, end), read again: for the comparison of
// two records whose hashes agree. Null when it cannot be read. It must stay
// good until the second call after.
using EarlierRecord = std::function<const FileRecord*(std::size_t begin, std::size_t end)>;

// The rules over a file read item by item (readNextItem). Give every item
// to checkItem in order, then call finishCheck. Findings come out in line
// order as soon as they are certain; what depends on later lines (a log-off
// line before a later record) is held back until it is known.
struct FileCheck {
    EarlierRecord earlier;
    std::size_t records = 0;               // records seen so far
    std::vector<RecordPrint> prints;       // one per record unlike every earlier one
    std::vector<std::uint64_t> slots;      // hash table over prints: (print + 1) << 32 | hash bits
    std::vector<Finding> held;             // findings since a log-off line no record has followed yet
    std::vector<std::size_t> heldLogOffs;  // positions in `held` of those log-off lines' errors
    std::vector<std::uint8_t> lineClasses; // room for what kinds of bytes each line of a record holds
    // The message numbers seen, each with its station: (key, line of the
    // preamble that had it first), open addressing, key 0 for a free slot.
    std::vector<std::pair<std::uint64_t, int>> numbers;
    std::size_t numbersUsed = 0;
    std::vector<Finding> found;            // room for the findings of one item
    std::unordered_map<std::string, int> bulletinIds;  // each id on a send line (upper case): its first line
};

// `expectedRecords`: about how many records the file holds, so that the
// table of their hashes does not have to grow.
[[nodiscard]] FileCheck startCheck(EarlierRecord earlier, std::size_t expectedRecords = 0);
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
    std::string bulletinId;       // the id on its send line, in upper case; empty when none
    std::size_t first = 0;        // [first, last): its findings, sorted by line
    std::size_t atFirstLine = 0;  // those before this one are on firstLine
    std::size_t last = 0;
    std::uint64_t numberKey = 0;  // a radiogram's station and message number; 0: none
    int numberLine = 0;           // its preamble line
    std::size_t afterNumberLine = 0;  // those from this one on come after the preamble line
};

// Appends the item's own findings to `findings`. `lineClasses` is room kept
// from one call to the next.
[[nodiscard]] ItemFindings findItemFindings(const FileItem& item, const FileRecord& record, std::vector<Finding>& findings,
                                            std::vector<std::uint8_t>& lineClasses);
// Moves the item's findings out of `found` to `findings`, their lines
// moved on by `lineBase` (the lines of the file before the piece that was
// read), with what the earlier items tell. `record` is the record of the
// item or null: then it is read again through `earlier` when needed.
void settleItem(FileCheck& check, const ItemFindings& item, std::vector<Finding>& found, int lineBase,
                const FileRecord* record, std::vector<Finding>& findings);
// settleItem for the items of a piece, in order, their records read again
// when needed.
void settleItems(FileCheck& check, std::span<const ItemFindings> items, std::vector<Finding>& found, int lineBase,
                 std::vector<Finding>& findings);

// True when one of `findings` is an error in record `record`.
[[nodiscard]] bool recordHasError(const std::vector<Finding>& findings, std::size_t record);
