#include "send/send_plan.h"

#include <string>
#include <utility>

#include "base/text.h"
#include "check/piece_check.h"

namespace {

enum class PlanUse { records, dryRun, quietDryRun };

// The plans of one piece's records, kept in the room for that piece.
struct PlanRoom {
    std::vector<OutgoingRecord> records;  // as read, then held back where the check found an error
    std::string text;                     // the dry run's lines of the piece
    DryRunTally tally;
};

struct Planning {
    std::string_view bytes;
    PlanUse use = PlanUse::records;
    std::vector<PlanRoom> rooms;
};

// The dry run's lines for `record`: its line, and the lines it would send.
void appendDryRunText(std::string& text, const OutgoingRecord& record)
{
    const auto appendSent = [&text](std::string_view line) {
        text += "  > ";
        appendPrintable(text, line);
        text += '\n';
    };
    appendRecordColumns(text, record);
    if (record.heldBack) {
        text += heldBackWords;
        text += record.heldBackWhy;
        text += '\n';
        return;
    }
    text += "would be sent with id ";
    text += record.bid;
    text += ":\n";
    appendSent(record.sendLine);
    appendSent(record.subject);
    for (const std::string_view line : record.body) appendSent(line);
    appendSent(record.endLine);
}

// A record the check found an error in is held back with its first
// error ("line N: text"), with no id and no lines.
void holdBack(OutgoingRecord& record, const Finding& error)
{
    OutgoingRecord held;
    held.number = record.number;
    held.zip = record.zip;
    held.state = record.state;
    held.bytes = record.bytes;
    held.heldBack = true;
    held.heldBackWhy = heldBackWhy(error);
    record = std::move(held);
}

// On a thread of the check, once the piece's findings are settled: its
// records held back by their first errors, the ids of the others, and the
// dry run's lines.
void preparePlans(const Planning& planning, PlanRoom& room, const PieceFindings& piece)
{
    std::size_t lastHeld = noRecord;
    for (const Finding& finding : piece.findings) {
        if (finding.record == noRecord || finding.severity != Severity::error || finding.record == lastHeld) continue;
        const std::size_t at = finding.record - piece.firstRecord;
        if (at < room.records.size()) holdBack(room.records[at], finding);
        lastHeld = finding.record;
    }
    deriveBids(room.records);
    if (planning.use == PlanUse::records) return;
    for (const OutgoingRecord& record : room.records) {
        ++room.tally.records;
        if (record.heldBack) ++room.tally.heldBack;
        if (planning.use == PlanUse::dryRun) appendDryRunText(room.text, record);
    }
    room.records.clear();
}

// Runs the check over `bytes` and plans each record beside it, on the
// check's threads: `take(room)` has each piece's plans in file order.
template <typename Take>
void planInPieces(std::string_view bytes, PlanUse use, std::size_t pieceSize, Take take)
{
    Planning planning{bytes, use, {}};
    PieceSink sink;
    sink.begin = [&planning](std::size_t pieces) { planning.rooms.resize(pieces); };
    sink.aboutRecord = [&planning](const FileRecord& record, std::vector<Finding>&, PieceFindings& piece) {
        planning.rooms[piece.slot].records.push_back(outgoingRecordBidLater(record, planning.bytes));
    };
    sink.prepare = [&planning](PieceFindings& piece) { preparePlans(planning, planning.rooms[piece.slot], piece); };
    sink.take = [&planning, &take](PieceFindings& piece) {
        PlanRoom& room = planning.rooms[piece.slot];
        take(room);
        room.records.clear();
        room.text.clear();
        room.tally = {};
    };
    PieceCheckCounts counts;
    checkBytesInPieces(bytes, counts, sink, pieceSize);
}

}  // namespace

std::vector<OutgoingRecord> planFileRecords(std::string_view bytes, std::size_t pieceSize)
{
    // Room for records of about the size of a saved one, so that the plan
    // of a large file is not copied as it grows; room never used is never
    // touched, and costs no memory.
    constexpr std::size_t bytesPerRecord = 300;
    std::vector<OutgoingRecord> records;
    records.reserve(bytes.size() / bytesPerRecord + 1);
    planInPieces(bytes, PlanUse::records, pieceSize, [&records](PlanRoom& room) {
        for (OutgoingRecord& record : room.records) records.push_back(std::move(record));
    });
    return records;
}

DryRunTally printDryRunPlan(std::string_view bytes, bool quiet, std::FILE* out, std::size_t pieceSize)
{
    DryRunTally tally;
    planInPieces(bytes, quiet ? PlanUse::quietDryRun : PlanUse::dryRun, pieceSize, [&](PlanRoom& room) {
        std::fwrite(room.text.data(), 1, room.text.size(), out);
        tally.records += room.tally.records;
        tally.heldBack += room.tally.heldBack;
    });
    if (tally.records > tally.heldBack && !quiet) std::fputs("  > B\n", out);
    return tally;
}
