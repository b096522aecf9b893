// A line of the board's message listing (`L> 45000`), read by its fixed
// columns:
//   Msg#   TSLD  Size To    @Route  From   Date/Time Subject
//   106    T$L     99 43001 @NTSOH  N8CCC  1225/0907 QTC1 ALEXANDRIA OH 43001
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/board_dialect.h"

struct ListedMessage {
    int number = 0;
    char type = ' ';     // T traffic, P personal, B bulletin
    char status = ' ';   // $ live traffic, F forwarded, H held, K killed, N new...
    int size = 0;        // the body's bytes as the board counts them (JNOS: the stored mail, headers and all)
    std::string to;
    std::string route;   // the first part of the route, without '@'
    std::string from;
    std::string posted;  // MMDD/HHMM (LinBPQ: DD-Mon; JNOS: Mon dd)
    std::string subject; // as listed (the line is cut at 79)
};

// The message a line lists, or none for any other line (the header, a
// blank line, "There are no such messages ...", the prompt).
[[nodiscard]] std::optional<ListedMessage> parseListingLine(std::string_view line);

// The same for a board of `kind`. LinBPQ's columns:
//   2      02-Jan TN      99 45000  @NTSOH  N9EEE  QTC1 ANYTOWN OH 45000
// (no header; a route or From longer than 6 shifts the rest); JNOS's, in
// a traffic area, after a header of four lines:
//   > N   1 45000@ntsoh   n9eee    Jan  2  452 QTC1 ANYTOWN OH 45000
[[nodiscard]] std::optional<ListedMessage> parseListingLine(std::string_view line, BoardKind kind);

// NTS traffic a station may take: type T, live (fbb also shows traffic it
// forwarded on as F; LinBPQ's live traffic is N; in a JNOS traffic area
// everything listed, new or seen, is); never held for the sysop, killed
// or anything else.
[[nodiscard]] constexpr bool isTakeableTraffic(const ListedMessage& message, BoardKind kind = BoardKind::fbb)
{
    if (message.type != 'T') return false;
    switch (kind) {
    case BoardKind::bpq: return message.status == 'N';
    case BoardKind::jnos: return message.status == 'N' || message.status == 'Y';
    default: return message.status == '$' || message.status == 'F';
    }
}
