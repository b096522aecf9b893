// A line of the board's message listing (`L> 45000`), read by its fixed
// columns:
//   Msg#   TSLD  Size To    @Route  From   Date/Time Subject
//   106    T$L     99 43001 @NTSOH  N8CCC  1225/0907 QTC1 ALEXANDRIA OH 43001
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ListedMessage {
    int number = 0;
    char type = ' ';     // T traffic, P personal, B bulletin
    char status = ' ';   // $ live traffic, F forwarded, H held, K killed, N new...
    int size = 0;        // the body's bytes, each line end counted once
    std::string to;
    std::string route;   // the first part of the route, without '@'
    std::string from;
    std::string posted;  // MMDD/HHMM
    std::string subject; // as listed (the line is cut at 79)
};

// The message a line lists, or none for any other line (the header, a
// blank line, "There are no such messages ...", the prompt).
[[nodiscard]] std::optional<ListedMessage> parseListingLine(std::string_view line);

// NTS traffic a station may take: type T, live or forwarded; never held
// for the sysop, killed or anything else.
[[nodiscard]] constexpr bool isTakeableTraffic(const ListedMessage& message)
{
    return message.type == 'T' && (message.status == '$' || message.status == 'F');
}
