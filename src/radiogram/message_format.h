// The message file's format: the facts its writers (the save, the recovery
// file, the log-off line) and its readers (the check, the sender) share,
// and the names of the files kept beside it.
// A message is the send line, the subject, the radiogram and the end line;
// lines end with CR LF; a log-off line may follow the last message; the
// file may end in Ctrl-Z padding.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view messageLineEnd = "\r\n";
// Ctrl-Z: end-of-file padding after the last line; inside a message the
// board takes it as the message's end.
inline constexpr char endOfFileMark = '\x1a';

// The send line "ST zip @ NTSstate" and the subject "NTS TRAFFIC TO zip".
inline constexpr std::string_view sendLineStart = "ST ";
inline constexpr std::string_view sendLineRoute = "@ NTS";
inline constexpr std::string_view subjectLineStart = "NTS TRAFFIC TO ";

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
// NAME.save, NAME.save.1, ...: unsaved work written at an abrupt end.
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
