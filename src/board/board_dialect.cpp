#include "board/board_dialect.h"

#include "radiogram/text_rules.h"

namespace {

// fbb counts a line end as one byte, LinBPQ as two (it stores CR LF).
constexpr BoardDialect dialects[] = {
    {BoardKind::generic, "generic", {}, {}, {}, {}, {}, {}, "/AB", 0, "Message #", " has been killed.", "You cannot kill"},
    {BoardKind::fbb, "fbb", "Enter the title", "Enter the text", {}, {}, {},
     {}, "/AB", 1, "Message #", " has been killed.", "You cannot kill"},
    {BoardKind::bpq, "bpq", "Enter Title", "Enter Message Text", {}, {}, {},
     "*** Error- Duplicate BID", {}, 2, "Message #", " Killed", "Not your message"},
    {BoardKind::jnos, "jnos", "Subject:", "Enter message.", "Send(N=no)?", "Y", "Msg queued",
     "Already have ", "\x01", 0, "Msg ", " Killed.", "Permission denied"},
};

}  // namespace

const BoardDialect& dialectOf(BoardKind kind)
{
    for (const BoardDialect& dialect : dialects)
        if (dialect.kind == kind) return dialect;
    return dialects[0];
}

std::optional<BoardKind> boardKindNamed(std::string_view name)
{
    for (const BoardDialect& dialect : dialects)
        if (dialect.kind != BoardKind::generic && equalsIgnoringCase(name, dialect.name)) return dialect.kind;
    return std::nullopt;
}

std::optional<BoardKind> boardKindIn(std::string_view line)
{
    const std::string_view text = trimmed(line);
    if (text.starts_with("[FBB-")) return BoardKind::fbb;
    if (text.starts_with("[BPQ-")) return BoardKind::bpq;
    if (text.starts_with("[JNOS-") || text.starts_with("JNOS (")) return BoardKind::jnos;
    return std::nullopt;
}
