// The message file's format: the facts its writers (the save, the recovery
// file, the log-off line, the pickup's inbox) and its readers (the check,
// the sender, the pickup) share. doc/message-file.md describes the same
// format for a reader in another language.
//
// A message is the send line, the subject, the radiogram and the end line;
// lines end with CR LF; a log-off line may follow the last message; the
// file may end in Ctrl-Z padding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "workspace/workspace.h"  // textLineLength

inline constexpr std::string_view messageLineEnd = "\r\n";
// Ctrl-Z: end-of-file padding after the last line; inside a message the
// board takes it as the message's end.
inline constexpr char endOfFileMark = '\x1a';

// The send line "ST zip @ NTSstate" and the subject "NTS TRAFFIC TO zip".
// A send line may carry the bulletin id last, as "$id".
// NTS traffic is sent with ST, or routed to "NTS" and the state.
inline constexpr std::string_view ntsSendCommand = "ST";
inline constexpr std::string_view ntsRoute = "NTS";
inline constexpr std::string_view sendLineStart = "ST ";
inline constexpr std::string_view sendLineRoute = "@ NTS";
static_assert(sendLineStart.starts_with(ntsSendCommand) && sendLineRoute.ends_with(ntsRoute));
inline constexpr char routeMark = '@';
inline constexpr char bulletinIdMark = '$';
inline constexpr std::string_view subjectLineStart = "NTS TRAFFIC TO ";

// The lines of a record the program writes, by their place: the send line,
// the subject, the preamble and the addressee's four (name, street, town
// with state and zip, phone); the text, the signature, the return lines,
// the operator's notes and the end line follow.
inline constexpr int sendLineAt = 0;
inline constexpr int subjectLineAt = 1;
inline constexpr int preambleLineAt = 2;
inline constexpr int addresseeLinesAt = 3;
inline constexpr int addresseeLineCount = 4;
inline constexpr int recordHeadLines = addresseeLinesAt + addresseeLineCount;
// Each text line the program writes is the editor's whole line, blanks
// and all, so its length tells it from the lines around it.
inline constexpr std::size_t savedTextLineLength = textLineLength;

// The preamble's fields in the order its line holds them.
enum PreambleField {
    preambleNumber,
    preamblePrecedence,
    preambleHandling,
    preambleStation,
    preambleCheck,  // "ARL" before the figure for an ARL message
    preamblePlace,
    preambleTimeFiled,
    preambleDateFiled,
    preambleFieldCount,
};

// The start of an operator's note line, as a relaying station writes it.
inline constexpr std::string_view operatorNoteStart = "OP NOTE ";

// The lines that, inside a message, end it or cancel it (in any case and
// whatever follows them on the line).
inline constexpr std::string_view messageEndLine = "/EX";
inline constexpr std::string_view messageCancelLine = "/AB";

// The log-off line the program writes, and the two words a log-off line
// may hold (in any case, blanks or tabs around them).
inline constexpr std::string_view logOffLineText = "B";
inline constexpr std::string_view logOffWords[] = {"B", "BYE"};

// The files beside a message file NAME, named by what follows NAME.
// NAME.sent: the sent archive, the records a send delivered.
inline constexpr std::string_view sentArchiveSuffix = ".sent";
// NAME.tmpXXXXXX: a rewrite's new content before its rename; the six
// characters make each name unique.
inline constexpr std::string_view temporarySuffix = ".tmp";
inline constexpr std::size_t temporaryUniqueLength = 6;
// NAME.save: unsaved work, records added at each end that finds some.
inline constexpr std::string_view recoverySuffix = ".save";
// INBOX.log: what a pickup's records cannot hold, one line a message.
inline constexpr std::string_view inboxLogSuffix = ".log";

[[nodiscard]] inline std::string sideFileOf(std::string_view path, std::string_view suffix)
{
    std::string name(path);
    name += suffix;
    return name;
}

// The pattern of a new temporary file beside `path`, for mkostemp.
[[nodiscard]] inline std::string temporaryPatternOf(std::string_view path)
{
    return sideFileOf(path, temporarySuffix) + std::string(temporaryUniqueLength, 'X');
}

// Whether the file name `name` is one of a rewrite's temporary files
// beside the file named `base` (both names without a directory).
[[nodiscard]] inline bool isTemporaryOf(std::string_view name, std::string_view base)
{
    return name.size() == base.size() + temporarySuffix.size() + temporaryUniqueLength && name.starts_with(base) &&
           name.substr(base.size(), temporarySuffix.size()) == temporarySuffix;
}

// The line with its line end, as it stands in the file.
[[nodiscard]] inline std::string fileLine(std::string_view line)
{
    std::string out(line);
    out += messageLineEnd;
    return out;
}

// The line without the blanks and tabs around it (a log-off line's word).
[[nodiscard]] inline std::string_view trimmedBlanksAndTabs(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}
