// The message file's format: the facts its writers (the save, the recovery
// file, the log-off line) and its readers (the check, the sender) share.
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
