// The reader of a message file (an upload script for the bulletin board)
// into its items. It is pure: bytes in, items out. Every text in the
// results is a view into the bytes given to readMessageFile, so those bytes
// must outlive the results. The rules over what it reads are in
// message_rules.h.
//
// A record runs from a send line ("ST zip @ NTSst", or another send
// command) to its "/EX" line: subject, preamble, addressee lines, text,
// signature, optional return lines. Lines outside records are what the
// board runs as commands: the log-off line "B" and anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "radiogram/radiogram_rules.h"
#include "radiogram/record_lines.h"
#include "radiogram/text_rules.h"

// How a line of the file ends.
enum class LineEnd { crlf, lf, none };

struct FileLine {
    int number = 0;           // counted from 1
    std::size_t begin = 0;    // first byte of the line in the file
    std::size_t end = 0;      // one past its line end: [begin, end) is the line as stored
    std::string_view text;    // the line without its line end
    LineEnd ending = LineEnd::crlf;
    std::uint8_t classes = 0; // what kinds of bytes the text holds (ByteClass bits, byte_classes.h)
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
    std::size_t preambleAt = 2;   // position of the preamble line in `lines`
    LineRange boardLines;         // the board's "R:" header lines before it, kept as they came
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
// what is wrong with them is for checkMessageFile (message_rules.h) to say.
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
// For `bytes` that begin where an item begins: the end of their last full
// line when no record is open there (no line that may open one since the
// last "/EX" line or the start), else 0. A stretch without records can be
// cut there into pieces with the same items.
[[nodiscard]] std::size_t lastCutOutsideRecords(std::string_view bytes);

// Reads the item at the cursor and moves past it. `record` is filled in for
// a record and keeps the room of its vectors from one call to the next.
// readMessageFile is this in a loop over the whole file.
[[nodiscard]] ItemRead readNextItem(ItemCursor& cursor, FileItem& item, FileRecord& record);

// The lines of a record in `range`.
[[nodiscard]] std::span<const FileLine> linesOf(const FileRecord& record, LineRange range);

// True when `bytes` begin as the log a pickup keeps beside its inbox (a
// line of tab-separated fields, the first the UTC time it was taken,
// "2026-12-25T09:07:41Z"): no message file, though its name may look it.
[[nodiscard]] bool isInboxLog(std::string_view bytes);
