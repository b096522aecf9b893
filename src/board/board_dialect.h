// What each kind of board asks and answers, one table a board: the words
// of its questions and answers, how it counts a message's size, how a
// message it asks for is abandoned, how it shows a read's end and a kill.
// The kind is fixed from what the board says before the first command
// (its greeting or its SID), or by the operator's `board` setting; a
// board of no known kind gets the generic dialogue, which goes by words
// alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class BoardKind { generic, fbb, bpq, jnos };

struct BoardDialect {
    BoardKind kind = BoardKind::generic;
    std::string_view name;            // as the `board` setting names it
    std::string_view titleQuestion;   // the title question starts so (any case); empty: generic words
    std::string_view textQuestion;    // the text question starts so (any case); empty: generic words
    std::string_view sendQuery;       // asked after the end line, answered by one byte; empty: none
    std::string_view sendQueryAnswer; // that byte, sent with no line end
    std::string_view queued;          // a confirmation that names no message: taken, not filed yet
    std::string_view duplicateId;     // the answer to a send line whose id the board holds already
    std::string_view abortText;       // ends a text the board asks for without storing it; empty: nothing does
    std::size_t sizeLineEndBytes = 0; // a line end in the confirmed size; 0: no size to compare
    std::string_view killedStart;     // the kill's confirmation: killedStart, the number, killedEnd
    std::string_view killedEnd;
    std::string_view killRefused;     // a kill answer that says another station's message cannot be killed
};

[[nodiscard]] const BoardDialect& dialectOf(BoardKind kind);

// The kind a `board` setting names ("fbb", "bpq", "jnos"), or none.
[[nodiscard]] std::optional<BoardKind> boardKindNamed(std::string_view name);

// The kind a line of the greeting or the SID names, or none: "[FBB-...]",
// "[BPQ-...]", "[JNOS-...]", or JNOS's greeting "JNOS (host)".
[[nodiscard]] std::optional<BoardKind> boardKindIn(std::string_view line);

// The size of a message's text as the board counts it: each line and its
// line end, the end counted as `dialect.sizeLineEndBytes`.
template <typename Lines>
[[nodiscard]] std::size_t countedSize(const Lines& lines, std::size_t lineEndBytes)
{
    std::size_t size = 0;
    for (const auto& line : lines) size += std::string_view(line).size() + lineEndBytes;
    return size;
}
