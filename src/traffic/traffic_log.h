// The station's traffic log: one line for each act of the station (a
// message originated, relayed in, sent to a board, received from one),
// appended and never rewritten. Tab-separated fields under a header line
// that names them; a reader maps the fields by that header, so fields
// added later leave older readers working. Pure: texts in, texts out.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace traffic {

// The kinds of line. The last three are reserved for the delivery work.
inline constexpr std::string_view originated = "originated";
inline constexpr std::string_view originatedAgain = "originated-again";
inline constexpr std::string_view relayedIn = "relayed-in";
inline constexpr std::string_view sent = "sent";
inline constexpr std::string_view received = "received";
inline constexpr std::string_view delivered = "delivered";
inline constexpr std::string_view undeliverable = "undeliverable";
inline constexpr std::string_view service = "service";

// The mark of a line added for an act an earlier run did not log.
inline constexpr std::string_view recoveredMark = "recovered";

// The party of an originated message.
inline constexpr std::string_view ownParty = "own";
inline constexpr std::string_view thirdParty = "third-party";

// One line. Fields that do not apply to a kind stay empty.
struct Entry {
    std::string when;         // UTC, 2027-01-03T09:05:41Z: when the act happened
    std::string kind;
    std::string mark;         // recoveredMark, or empty
    std::string station;      // station of origin
    std::string number;       // message number of the preamble
    std::string precedence;
    std::string handling;
    std::string check;
    std::string place;
    std::string timeFiled;
    std::string dateFiled;
    std::string zip;          // the addressee's zip (the send line's To field)
    std::string addressee;
    std::string party;        // originated: ownParty or thirdParty
    std::string from;         // relayed-in: the station and net it came from
    std::string inboxId;      // relayed-in: the bulletin id of the picked-up copy
    std::string file;         // the message file; for received lines the inbox
    std::string board;
    std::string boardNumber;
    std::string bid;
    std::string link;         // sent, received: telnet, command or agw
    std::string radio;        // sent, received: "yes" when the link is on the air
    std::string how;          // delivered: how; undeliverable: why; service: what it answers
};

inline constexpr std::string_view telnetLink = "telnet";
inline constexpr std::string_view commandLink = "command";
inline constexpr std::string_view agwLink = "agw";

// The header line, LF ended.
[[nodiscard]] std::string headerLine();

// One field as stored: every byte outside printable ASCII, and the
// backslash, written as \xNN, so that no field splits the line or reaches
// a terminal as a control sequence, and every field reads back as it was.
[[nodiscard]] std::string escapeField(std::string_view field);
[[nodiscard]] std::string unescapeField(std::string_view stored);

// The entry as one stored line, LF ended.
[[nodiscard]] std::string formatLine(const Entry& entry);

struct LogView {
    std::vector<Entry> entries;         // in file order
    std::vector<std::string> lines;     // each entry's line as stored, without its LF
};

// Reads a log's text. The first line names the fields (it holds the
// field "kind"); a log without it
// is read with this program's own fields. A last line without its line
// end (cut off while written) is left out.
[[nodiscard]] LogView parseLog(std::string_view text);

// UTC, ISO 8601, to the second.
[[nodiscard]] std::string utcStamp(std::time_t seconds);

// The parts of a stamp: "2027", "2027-01", "2027-01-03" (empty when the
// stamp is too short).
[[nodiscard]] std::string_view yearOf(std::string_view when);
[[nodiscard]] std::string_view monthOf(std::string_view when);
[[nodiscard]] std::string_view dayOf(std::string_view when);

[[nodiscard]] bool isOriginated(const Entry& entry);
// An originated line or a service reply's: a message with one of the
// station's own numbers.
[[nodiscard]] bool takesStationNumber(const Entry& entry);

// The first originated line of `station` with `number` in `year`, or
// none: the number was used already that year.
[[nodiscard]] const Entry* findNumberUse(const std::vector<Entry>& entries, std::string_view station,
                                         std::string_view number, std::string_view year);

// One more than the highest number `station` originated in `year`, 1 after
// 999 or when it originated none.
[[nodiscard]] int nextNumber(const std::vector<Entry>& entries, std::string_view station, std::string_view year);

// True when `entries` log a `kind` line with bulletin id `bid`.
[[nodiscard]] bool logsBid(const std::vector<Entry>& entries, std::string_view kind, std::string_view bid);

}  // namespace traffic
