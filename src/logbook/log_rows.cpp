#include "logbook/log_rows.h"

#include <cstring>

#include "board/settings.h"
#include "base/text.h"
#include "traffic/traffic_file.h"

namespace {

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + "  ";
}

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
    return padded("WHEN (UTC)", 16) + padded("KIND", 16) + padded("STATION", 8) + padded("NR", 4) +
           padded("PREC", 4) + padded("ZIP", 5) + "DETAIL";
}

std::string logRow(const traffic::Entry& entry)
{
    return padded(whenText(entry.when), 16) + padded(shown(entry.kind, 16), 16) + padded(shown(entry.station, 10), 8) +
           padded(shown(entry.number, 6), 4) + padded(shown(entry.precedence, 14), 4) + padded(shown(entry.zip, 10), 5) +
           detailOf(entry);
}

Result readStationLog(std::string& path, traffic::LogView& view)
{
    ParsedSettings settings;
    if (Result r = loadSettings(settings); !r.ok()) return r;
    path = traffic::logPathFor(settingPath(settings, "log"));
    if (path.empty()) return refusal("no state directory: set HOME, XDG_STATE_HOME or the setting log");
    if (Result r = traffic::loadLog(path, view); !r.ok()) {
        r.words = "cannot read the traffic log " + printable(path) + ": " + std::strerror(r.error);
        return r;
    }
    return {};
}
