#include "send/send_plan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <utility>

#include "base/text.h"
#include "check/piece_check.h"
#include "reading/message_reader.h"

namespace {

enum class PlanUse { records, dryRun, quietDryRun };

// Where the dry run's text of a planned record stands in its piece's text.
struct RecordText {
    std::size_t columnsEnd = 0;  // its number, zip and state columns end here
    std::size_t end = 0;         // its line and the lines it would send end here
    bool heldBack = false;       // by the sender's own guards
};

// A piece of the file that begins and ends where a record or the file
// does, and the plans of its records.
struct PlanPiece {
    std::string_view bytes;
    std::size_t base = 0;  // offset of its first byte in the file
    bool last = false;     // it reaches the end of the file
    bool done = false;     // its records are planned
    std::vector<OutgoingRecord> records;  // PlanUse::records
    std::string text;                     // the dry run's lines of its records
    std::vector<RecordText> texts;        // the dry runs
    std::size_t next = 0;                 // the first record not handed on yet
    FileRecord record;                    // room for the record being read
};

struct Planner {
    std::string_view fileBytes;
    PlanUse use = PlanUse::records;
    std::size_t pieceSize = defaultPlanPieceSize;
    std::string_view rest;  // the bytes not cut into pieces yet
    std::size_t restBase = 0;
    bool cutToEnd = false;
    std::vector<PlanPiece> pieces;
    std::vector<PlanPiece*> free;
    std::deque<PlanPiece*> inFlight;  // in file order
    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable pieceDone;
    std::deque<PlanPiece*> work;
    bool stopping = false;
    std::vector<pthread_t> threads;
};

// The dry run's text for `record`: its line, and the lines it would send.
RecordText appendDryRunText(std::string& text, const OutgoingRecord& record, bool quiet)
{
    RecordText where;
    where.heldBack = record.heldBack;
    if (quiet) return where;
    const auto appendSent = [&text](std::string_view line) {
        text += "  > ";
        appendPrintable(text, line);
        text += '\n';
    };
    appendRecordColumns(text, record);
    where.columnsEnd = text.size();
    if (record.heldBack) {
        text += heldBackWords;
        text += record.heldBackWhy;
        text += '\n';
    } else {
        text += "would be sent with id ";
        text += record.bid;
        text += ":\n";
        appendSent(record.sendLine);
        appendSent(record.subject);
        for (const std::string_view line : record.body) appendSent(line);
        appendSent(record.endLine);
    }
    where.end = text.size();
    return where;
}

void planPiece(const Planner& planner, PlanPiece& piece)
{
    piece.records.clear();
    piece.text.clear();
    piece.texts.clear();
    piece.next = 0;
    ItemCursor cursor = cursorOver(piece.bytes, piece.base);
    cursor.sendLineFollows = !piece.last;
    FileItem item;
    while (readNextItem(cursor, item, piece.record) == ItemRead::item) {
        if (item.kind != ItemKind::record) continue;
        OutgoingRecord planned = outgoingRecord(piece.record, planner.fileBytes, {});
        if (planner.use == PlanUse::records) piece.records.push_back(std::move(planned));
        else piece.texts.push_back(appendDryRunText(piece.text, planned, planner.use == PlanUse::quietDryRun));
    }
}

std::size_t plannedIn(const Planner& planner, const PlanPiece& piece)
{
    return planner.use == PlanUse::records ? piece.records.size() : piece.texts.size();
}

// Where to cut `bytes`: before a line that opens a record whatever stands
// before it, or after a line outside the records; 0 where there is none.
std::size_t pieceCut(std::string_view bytes)
{
    const std::size_t cut = lastRecordStart(bytes);
    return cut > 0 ? cut : lastCutOutsideRecords(bytes);
}

// The next piece, about pieceSize bytes; a record longer than that is one
// piece. False once the file is cut to its end.
bool cutNextPiece(Planner& planner, PlanPiece& piece)
{
    if (planner.cutToEnd) return false;
    std::string_view& rest = planner.rest;
    std::size_t cut = 0;
    for (std::size_t want = planner.pieceSize; want < rest.size() && cut == 0; want *= 2) cut = pieceCut(rest.substr(0, want));
    piece.last = cut == 0;
    if (piece.last) cut = rest.size();
    planner.cutToEnd = piece.last;
    piece.bytes = rest.substr(0, cut);
    piece.base = planner.restBase;
    rest.remove_prefix(cut);
    planner.restBase += cut;
    return true;
}

void* plannerThread(void* argument)
{
    Planner& planner = *static_cast<Planner*>(argument);
    for (;;) {
        PlanPiece* piece = nullptr;
        {
            std::unique_lock lock(planner.mutex);
            planner.workReady.wait(lock, [&planner] { return planner.stopping || !planner.work.empty(); });
            if (planner.work.empty()) return nullptr;
            piece = planner.work.front();
            planner.work.pop_front();
        }
        planPiece(planner, *piece);
        {
            const std::lock_guard lock(planner.mutex);
            piece->done = true;
        }
        planner.pieceDone.notify_all();
    }
}

// A quarter of the processors this process may run on, within reason: the
// check takes the most of them, and planning costs less than its rules.
std::size_t plannerThreadsWanted()
{
    constexpr int most = 4;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    const int processors = sched_getaffinity(0, sizeof usable, &usable) == 0
                               ? CPU_COUNT(&usable)
                               : static_cast<int>(std::thread::hardware_concurrency());
    return processors < 2 ? 0 : static_cast<std::size_t>(std::clamp(processors / 4, 1, most));
}

void startThreads(Planner& planner, std::size_t wanted)
{
    for (std::size_t i = 0; i < wanted; ++i) {
        pthread_t thread{};
        if (pthread_create(&thread, nullptr, plannerThread, &planner) != 0) break;
        planner.threads.push_back(thread);
    }
}

void stopThreads(Planner& planner)
{
    {
        const std::lock_guard lock(planner.mutex);
        planner.stopping = true;
        planner.work.clear();
    }
    planner.workReady.notify_all();
    for (const pthread_t thread : planner.threads) pthread_join(thread, nullptr);
    planner.threads.clear();
}

// Cuts pieces into the free places and hands them to the threads; where
// there are none, they wait to be planned on this thread.
void handOutPieces(Planner& planner)
{
    while (!planner.free.empty() && cutNextPiece(planner, *planner.free.back())) {
        PlanPiece* piece = planner.free.back();
        planner.free.pop_back();
        planner.inFlight.push_back(piece);
        if (planner.threads.empty()) {
            piece->done = false;
            continue;
        }
        {
            const std::lock_guard lock(planner.mutex);
            piece->done = false;
            planner.work.push_back(piece);
        }
        planner.workReady.notify_one();
    }
}

void startPlanner(Planner& planner, std::string_view bytes, PlanUse use, std::size_t pieceSize)
{
    planner.fileBytes = bytes;
    planner.use = use;
    planner.pieceSize = std::max<std::size_t>(pieceSize, 1);
    planner.rest = bytes;
    const std::size_t threads = bytes.size() > planner.pieceSize ? plannerThreadsWanted() : 0;
    // Three pieces for each thread: while it plans one, the others wait to be handed on.
    planner.pieces = std::vector<PlanPiece>(std::max<std::size_t>(3 * threads, 1));
    for (PlanPiece& piece : planner.pieces) planner.free.push_back(&piece);
    startThreads(planner, threads);
    handOutPieces(planner);
}

// The first piece in file order once it is planned, waited for (or
// planned here) when `wait`; null when none is left, or none is planned yet.
PlanPiece* frontPiece(Planner& planner, bool wait)
{
    if (planner.inFlight.empty()) return nullptr;
    PlanPiece* piece = planner.inFlight.front();
    if (planner.threads.empty()) {
        if (!piece->done && !wait) return nullptr;
        if (!piece->done) planPiece(planner, *piece);
        piece->done = true;
        return piece;
    }
    std::unique_lock lock(planner.mutex);
    if (wait) planner.pieceDone.wait(lock, [piece] { return piece->done; });
    return piece->done ? piece : nullptr;
}

void recycleFrontPiece(Planner& planner)
{
    PlanPiece* piece = planner.inFlight.front();
    planner.inFlight.pop_front();
    planner.free.push_back(piece);
    handOutPieces(planner);
}

// The first errors the check made known, taken in record order.
struct ErrorsToUse {
    FirstErrors errors;
    std::size_t next = 0;
};

// The first error of the record at `record`, or empty. An error the check
// made known only after its record was handed on is passed over.
std::string firstErrorOf(ErrorsToUse& known, std::size_t record)
{
    FirstErrors& errors = known.errors;
    while (known.next < errors.size() && errors[known.next].first < record) ++known.next;
    if (known.next < errors.size() && errors[known.next].first == record) return std::move(errors[known.next++].second);
    return {};
}

void forgetUsedErrors(ErrorsToUse& known)
{
    known.errors.erase(known.errors.begin(), known.errors.begin() + static_cast<std::ptrdiff_t>(known.next));
    known.next = 0;
}

// Runs the check over `bytes` and hands on each record's plan with its
// first error, in file order, as soon as the check has settled it:
// `sink.record(piece, position, firstError)` for each, and
// `sink.pieceDone(piece)` before a piece's room is used again.
template <typename Sink>
void planBesideCheck(std::string_view bytes, PlanUse use, std::size_t pieceSize, Sink& sink)
{
    Planner planner;
    startPlanner(planner, bytes, use, pieceSize);
    ErrorsToUse known;
    std::size_t handedOn = 0;
    PieceCheckCounts counts;
    // Each piece's findings are taken here as soon as they are settled (with
    // no `prepare`, before the next piece is), so that `counts` then counts
    // the records whose findings are in; only the first errors' texts are
    // written out.
    PieceSink findings;
    findings.take = [&](PieceFindings& piece) {
        noteFirstErrors(piece.findings, known.errors);
        // Past the records the check has counted, only pieces planned
        // already are looked at: one without records is done with at once,
        // so that the threads plan on through a long stretch of them.
        for (;;) {
            PlanPiece* piece = frontPiece(planner, handedOn < counts.messages);
            if (piece == nullptr) break;
            const std::size_t planned = plannedIn(planner, *piece);
            for (; piece->next < planned && handedOn < counts.messages; ++piece->next, ++handedOn)
                sink.record(*piece, piece->next, firstErrorOf(known, handedOn));
            if (piece->next < planned) break;
            sink.pieceDone(*piece);
            recycleFrontPiece(planner);
        }
        forgetUsedErrors(known);
    };
    checkBytesInPieces(bytes, counts, findings);
    // The records handed on from a piece that has more than the check counted.
    if (PlanPiece* piece = frontPiece(planner, true)) sink.pieceDone(*piece);
    stopThreads(planner);
}

struct RecordSink {
    std::vector<OutgoingRecord> records;

    void record(PlanPiece& piece, std::size_t at, std::string firstError)
    {
        OutgoingRecord& planned = piece.records[at];
        if (!firstError.empty()) {
            // Held back before it is planned: no id and no lines.
            OutgoingRecord held;
            held.number = planned.number;
            held.zip = planned.zip;
            held.state = planned.state;
            held.bytes = planned.bytes;
            held.heldBack = true;
            held.heldBackWhy = std::move(firstError);
            planned = std::move(held);
        }
        records.push_back(std::move(planned));
    }
    void pieceDone(PlanPiece&) {}
};

// Writes the texts of the records a piece at a time; a record the check
// holds back gets its columns and its first error.
struct DryRunSink {
    std::FILE* out;
    bool quiet;
    DryRunTally tally;
    std::size_t from = 0;  // the text of the piece not written yet
    std::size_t to = 0;

    void write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }
    void writePending(const PlanPiece& piece)
    {
        write(std::string_view(piece.text).substr(from, to - from));
        from = to;
    }
    void record(PlanPiece& piece, std::size_t at, const std::string& firstError)
    {
        const RecordText& text = piece.texts[at];
        ++tally.records;
        if (text.heldBack || !firstError.empty()) ++tally.heldBack;
        if (quiet) return;
        if (firstError.empty()) {
            to = text.end;
            return;
        }
        writePending(piece);
        write(std::string_view(piece.text).substr(from, text.columnsEnd - from));
        std::string held(heldBackWords);
        held += firstError;
        held += '\n';
        write(held);
        from = to = text.end;
    }
    void pieceDone(PlanPiece& piece)
    {
        if (!quiet) writePending(piece);
        from = to = 0;
    }
};

}  // namespace

std::vector<OutgoingRecord> planFileRecords(std::string_view bytes, std::size_t pieceSize)
{
    // Room for records of about the size of a saved one, so that the plan
    // of a large file is not copied as it grows; room never used is never
    // touched, and costs no memory.
    constexpr std::size_t bytesPerRecord = 300;
    RecordSink sink;
    sink.records.reserve(bytes.size() / bytesPerRecord + 1);
    planBesideCheck(bytes, PlanUse::records, pieceSize, sink);
    return std::move(sink.records);
}

DryRunTally printDryRunPlan(std::string_view bytes, bool quiet, std::FILE* out, std::size_t pieceSize)
{
    DryRunSink sink{out, quiet, {}};
    planBesideCheck(bytes, quiet ? PlanUse::quietDryRun : PlanUse::dryRun, pieceSize, sink);
    if (sink.tally.records > sink.tally.heldBack && !quiet) sink.write("  > B\n");
    return sink.tally;
}
