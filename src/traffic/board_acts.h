// The log lines of the board commands: a message the board confirmed
// (sent) or one a pickup stored (received), with the facts of the link;
// and the lines an earlier run was cut off before writing.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "edges/file_edge.h"
#include "reading/message_reader.h"
#include "traffic/traffic_log.h"
#include "traffic/traffic_records.h"

namespace traffic {

struct BoardActLog {
    FileEdge disk;
    std::string path;      // empty: the run keeps no log
    std::string board;
    std::string link;      // telnetLink, commandLink or agwLink
    bool radioVia = false; // the operator marks command links as on the air
    std::string problem;   // the first failure, printable; empty while there is none
};

// "yes" when a line of `link` is handling on the air: the software modem,
// or a command link the operator marked so.
[[nodiscard]] std::string_view onTheAir(std::string_view link, bool radioVia);

// Appends `entry` with the link's facts, written and synced before the
// call returns. With `onlyIfMissing` nothing is written when the log has a
// line of the entry's kind with its bulletin id (it is then a line an
// earlier run missed, and is marked recovered). False on a failure, which
// `log.problem` keeps.
bool logBoardAct(BoardActLog& log, Entry entry, bool onlyIfMissing);

// Appends the missing originated lines for the station's own records of
// the message file `fileBytes` (see missingOriginated). False on a failure.
bool logMissedOriginated(BoardActLog& log, std::string_view fileBytes, const Station& station, std::string_view file);

// The same for the records of an inbox (see missingReceived); the board
// and link that took them are not known.
bool logMissedReceived(BoardActLog& log, const MessageFileView& inbox, std::string_view inboxPath);

// The time of an act now.
[[nodiscard]] std::string nowStamp();

}  // namespace traffic
