#include "output/save_log.h"

#include <vector>

#include "console/console_state.h"
#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"
#include "traffic/station_memory.h"
#include "traffic/traffic_file.h"
#include "traffic/traffic_records.h"

namespace {

std::string recordBytes(const MessageRecord& record)
{
    std::string bytes;
    for (const std::string& line : record.lines) bytes += line + std::string(messageLineEnd);
    return bytes;
}

traffic::Station stationOf(const Workspace& ws)
{
    return {std::string(trimmed(ws.profile.callSign)), ws.station.ownNames};
}

std::string nowStamp(Run& run) { return traffic::utcStamp(clockNow(run).tv_sec); }

// The bulletin id of the picked-up copy of a relayed message: a received
// line with the same station of origin and number.
std::string inboxIdOf(const std::vector<traffic::Entry>& logged, const traffic::Entry& relayed)
{
    std::string bid;
    for (const traffic::Entry& entry : logged)
        if (entry.kind == traffic::received && !entry.bid.empty() && !relayed.station.empty() &&
            equalsIgnoringCase(entry.station, relayed.station) && entry.number == relayed.number)
            bid = entry.bid;
    return bid;
}

traffic::Entry saveEntry(Run& run, const Workspace& ws, const MessageRecord& record,
                         const std::vector<traffic::Entry>& logged)
{
    const std::string when = nowStamp(run);
    const std::string file = traffic::absolutePath(ws.profile.messageFileName);
    const std::string bytes = recordBytes(record);
    if (ws.relay.active) {
        traffic::Entry entry = traffic::entryForRecordBytes(bytes, traffic::relayedIn, file, when, stationOf(ws));
        entry.from = trimmed(ws.relay.fields[relayReceivedFrom]);
        entry.inboxId = ws.relay.inboxId.empty() ? inboxIdOf(logged, entry) : ws.relay.inboxId;
        return entry;
    }
    traffic::Entry entry = traffic::entryForRecordBytes(bytes, traffic::originated, file, when, stationOf(ws));
    if (!ws.answers.empty()) {
        entry.kind = traffic::service;
        entry.how = ws.answers;
        return entry;
    }
    entry.kind = traffic::originatedKind(logged, entry.station, entry.number, traffic::dayOf(when));
    return entry;
}

std::string thisYear(Run& run) { return std::string(traffic::yearOf(nowStamp(run))); }

}  // namespace

std::string logSave(Run& run, const Workspace& ws, const MessageRecord& record)
{
    if (ws.station.logPath.empty()) return {};
    const Result r = traffic::updateLog(run.disk, ws.station.logPath, [&](const std::vector<traffic::Entry>& logged) {
        traffic::Entry entry = saveEntry(run, ws, record, logged);
        // A send or check that read the file a moment ago may have logged
        // the record as one an editor missed: it has its line then.
        if (traffic::takesStationNumber(entry) && traffic::logsMessage(logged, entry)) return std::vector<traffic::Entry>{};
        return std::vector<traffic::Entry>{std::move(entry)};
    });
    if (r.ok()) return {};
    return "Saved; not in the traffic log: " + r.reason();
}

void keepNextNumber(Run& run, const Workspace& ws)
{
    if (ws.station.keptPath.empty() || ws.relay.active) return;
    traffic::KeptSetup kept;
    (void)traffic::readKeptSetup(run.disk, ws.station.keptPath, kept);
    kept.nextNumber = static_cast<int>(ws.profile.messageNumber);
    if (kept.nextNumber > 999) kept.nextNumber = 1;
    kept.year = thisYear(run);
    // The number is offered from the log as well: a file that cannot be
    // written loses nothing the next run needs.
    (void)traffic::writeKeptSetup(run.disk, ws.station.keptPath, kept);
}

std::optional<std::string> reusedNumberWarning(Run& run, const Workspace& ws, const MessageRecord& record)
{
    if (ws.station.logPath.empty() || ws.relay.active) return std::nullopt;
    traffic::LogView log;
    if (!traffic::loadLog(run.disk, ws.station.logPath, log).ok()) return std::nullopt;
    const traffic::Entry entry =
        traffic::entryForRecordBytes(recordBytes(record), traffic::originated, {}, {}, stationOf(ws));
    const traffic::Entry* used = traffic::findNumberUse(log.entries, entry.station, entry.number, thisYear(run));
    if (used == nullptr) return std::nullopt;
    return "Warning: number " + entry.number + " used already on " + std::string(traffic::dayOf(used->when));
}
