// The log's lines matched to a record by its bulletin id or by what makes
// a radiogram itself: its station of origin and number, filed when.
#include "printout/handling_boxes.h"

#include <optional>

#include "radiogram/text_rules.h"

namespace {

bool isOfRecord(const traffic::Entry& entry, const FileRecord& record)
{
    const SendLine& send = record.send;
    if (send.hasBulletinId && !send.bulletinId.empty() && entry.bid == send.bulletinId) return true;
    const Preamble& p = record.preamble;
    return record.hasPreamble && !p.number.empty() && entry.number == p.number &&
           equalsIgnoringCase(entry.station, p.station) && equalsIgnoringCase(entry.timeFiled, p.time) &&
           equalsIgnoringCase(entry.dateFiled, p.date);
}

}  // namespace

HandlingBox handlingBoxAt(std::string_view station, std::string_view utcStamp)
{
    static constexpr const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    HandlingBox box{std::string(station), {}, {}};
    // YYYY-MM-DDTHH:MM
    if (utcStamp.size() < 16 || utcStamp[4] != '-' || utcStamp[7] != '-' || utcStamp[10] != 'T' || utcStamp[13] != ':')
        return box;
    const std::optional<int> month = parseSmallNumber(utcStamp.substr(5, 2));
    const std::optional<int> day = parseSmallNumber(utcStamp.substr(8, 2));
    const std::string_view hour = utcStamp.substr(11, 2), minute = utcStamp.substr(14, 2);
    if (!month || *month < 1 || *month > 12 || !day || *day < 1 || *day > 31 || !allDigits(hour) || !allDigits(minute))
        return box;
    box.date = std::string(months[*month - 1]) + " " + std::to_string(*day);
    box.time = std::string(hour) + std::string(minute) + "Z";
    return box;
}

void fillHandlingBoxes(RadiogramForm& form, const FileRecord& record, const std::vector<traffic::Entry>& log)
{
    // The log is in the order of the acts: a later line replaces an earlier.
    for (const traffic::Entry& entry : log) {
        if (!isOfRecord(entry, record)) continue;
        if (entry.kind == traffic::received) form.received = handlingBoxAt(entry.board, entry.when);
        else if (entry.kind == traffic::relayedIn) form.received = handlingBoxAt(entry.from, entry.when);
        else if (entry.kind == traffic::sent) form.sent = handlingBoxAt(entry.board, entry.when);
    }
}
