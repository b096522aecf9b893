#include "logbook/log_rows.h"


#include "board/settings.h"
#include "base/text.h"
#include "traffic/traffic_file.h"

namespace {

// A column `width` wide and two blanks after it.
std::string column(std::string text, std::size_t width) { return padded(std::move(text), width + 2); }

std::string shown(std::string_view text, std::size_t limit = 40) { return text.empty() ? "-" : printable(text, limit); }

std::string linkText(const traffic::Entry& entry)
{
    if (entry.link.empty()) return {};
    return " (" + printable(entry.link) + (entry.radio == "yes" ? ", on the air)" : ")");
}

// What only this kind of line holds.
std::string detailOf(const traffic::Entry& entry)
{
    using namespace traffic;
    std::string text;
    if (isOriginated(entry)) {
        text = (entry.party == ownParty ? "own, " : "third party, ") + shown(entry.file, 60);
    } else if (entry.kind == relayedIn) {
        text = "from " + shown(entry.from);
        if (!entry.inboxId.empty()) text += ", inbox id " + printable(entry.inboxId);
    } else if (entry.kind == sent || entry.kind == received) {
        text = (entry.kind == sent ? "to " : "from ") + shown(entry.board);
        if (!entry.boardNumber.empty()) text += " #" + printable(entry.boardNumber);
        if (!entry.bid.empty()) text += " id " + printable(entry.bid);
        text += linkText(entry);
    }
    if (entry.mark == recoveredMark) text += " [recovered]";
    return text;
}

std::string whenText(std::string_view when)
{
    if (when.size() < 16) return printable(when);
    return std::string(when.substr(0, 10)) + " " + std::string(when.substr(11, 5));
}

}  // namespace

std::string logRowTitles()
{
    return column("WHEN (UTC)", 16) + column("KIND", 16) + column("STATION", 8) + column("NR", 4) +
           column("PREC", 4) + column("ZIP", 5) + "DETAIL";
}

std::string logRow(const traffic::Entry& entry)
{
    return column(whenText(entry.when), 16) + column(shown(entry.kind, 16), 16) + column(shown(entry.station, 10), 8) +
           column(shown(entry.number, 6), 4) + column(shown(entry.precedence, 14), 4) + column(shown(entry.zip, 10), 5) +
           detailOf(entry);
}

Result readStationLog(const FileEdge& disk, std::string& path, traffic::LogView& view)
{
    ParsedSettings settings;
    if (Result r = loadSettings(disk, settings); !r.ok()) return r;
    path = traffic::logPathFor(settingPath(settings, "log"));
    if (path.empty()) return refusal("no state directory: set HOME, XDG_STATE_HOME or the setting log");
    return failedTo(traffic::loadLog(disk, path, view), "read the traffic log", path);
}
