#include "traffic/board_acts.h"


#include "base/text.h"
#include "traffic/traffic_file.h"

namespace traffic {

namespace {

bool keep(BoardActLog& log, const Result& r)
{
    if (r.ok()) return true;
    if (log.problem.empty())
        log.problem = "the traffic log " + printable(log.path) + " could not be written: " + r.reason();
    return false;
}

}  // namespace

std::string_view onTheAir(std::string_view link, bool radioVia)
{
    return link == agwLink || (link == commandLink && radioVia) ? "yes" : "no";
}

bool logBoardAct(BoardActLog& log, Entry entry, bool onlyIfMissing)
{
    if (log.path.empty()) return true;
    entry.board = log.board;
    entry.link = log.link;
    entry.radio = onTheAir(log.link, log.radioVia);
    if (onlyIfMissing) entry.mark = recoveredMark;
    return keep(log, updateLog(log.disk, log.path, [&](const std::vector<Entry>& logged) {
                    if (onlyIfMissing && logsBid(logged, entry.kind, entry.bid)) return std::vector<Entry>{};
                    return std::vector<Entry>{entry};
                }));
}

bool logMissedOriginated(BoardActLog& log, std::string_view fileBytes, const Station& station, std::string_view file)
{
    if (log.path.empty()) return true;
    const std::string now = nowStamp();
    return keep(log, updateLog(log.disk, log.path, [&](const std::vector<Entry>& logged) {
                    return missingOriginated(fileBytes, logged, station, file, now);
                }));
}

bool logMissedReceived(BoardActLog& log, const MessageFileView& inbox, std::string_view inboxPath)
{
    if (log.path.empty()) return true;
    const std::string now = nowStamp();
    // Which board and link took them is not known now: those fields stay empty.
    return keep(log, updateLog(log.disk, log.path, [&](const std::vector<Entry>& logged) {
                    return missingReceived(inbox, logged, inboxPath, now);
                }));
}

std::string nowStamp() { return utcStamp(std::time(nullptr)); }

}  // namespace traffic
