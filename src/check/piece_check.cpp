#include "check/piece_check.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <thread>

#include "edges/file_edge.h"

namespace {

// Bytes without the zero fill of a std::string that grows.
struct Buffer {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

void reserve(Buffer& buffer, std::size_t capacity)
{
    if (capacity <= buffer.capacity) return;
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (buffer.size > 0) std::memcpy(bigger.get(), buffer.data.get(), buffer.size);
    buffer.data = std::move(bigger);
    buffer.capacity = capacity;
}

// A piece of the file that begins where a record or the file begins and
// ends where a record or the file ends, and what the rules find in it.
struct Piece {
    Buffer bytes;               // read from the file
    std::string_view view;      // its bytes: in `bytes`, or in memory the caller holds
    std::size_t base = 0;  // offset of the first byte in the file
    bool last = false;     // it reaches the end of the file
    bool settled = false;  // its findings are settled: a thread prepares them
    bool done = false;     // a thread has found its items, or prepared its findings
    std::vector<ItemFindings> items;
    std::vector<Finding> found;
    int lines = 0;
    FileRecord record;                   // room for the record being read
    std::vector<std::uint8_t> lineClasses;
    std::vector<Finding> room;           // for the findings of one item, the caller's about it first
    PieceFindings out;
};

bool isPlainOutsideLine(ItemKind kind) { return kind != ItemKind::record && kind != ItemKind::logOff; }

// A line outside the records whose one finding continues the finding of
// the line before (an empty line after an empty line): it becomes one
// more line of that finding, and the item is not kept, so that a run of
// such lines costs one finding and one item.
bool joinsRun(Piece& piece, const ItemFindings& found)
{
    if (piece.items.empty() || found.last != found.first + 1 || !isPlainOutsideLine(found.kind)) return false;
    const ItemFindings& before = piece.items.back();
    if (!isPlainOutsideLine(before.kind) || before.last != found.first) return false;
    Finding& run = piece.found[before.last - 1];
    if (!continuesRun(run, piece.found[found.first])) return false;
    run.lines += piece.found[found.first].lines;
    piece.found.pop_back();
    return true;
}


void findInPiece(Piece& piece, const PieceSink& sink)
{
    ItemCursor cursor = cursorOver(piece.view, piece.base);
    cursor.sendLineFollows = !piece.last;
    FileItem item;
    piece.items.clear();
    piece.found.clear();
    while (readNextItem(cursor, item, piece.record) == ItemRead::item) {
        if (extendsRunOfEmptyLines(piece.items, piece.found, item)) continue;
        if (item.kind == ItemKind::record && sink.aboutRecord) sink.aboutRecord(piece.record, piece.room, piece.out);
        const ItemFindings found = findItemFindings(item, piece.record, piece.found, piece.lineClasses, piece.room);
        if (!joinsRun(piece, found)) piece.items.push_back(found);
    }
    piece.lines = cursor.lineNumber;
}

// What a thread does with a piece: find its items, or once they are
// settled, prepare its findings.
void workOn(Piece& piece, const PieceSink& sink)
{
    if (!piece.settled) findInPiece(piece, sink);
    else if (sink.prepare) sink.prepare(piece.out);
}

// Reads the file piece after piece; the bytes after the last cut wait in
// `carry` for the next piece.
struct PieceReader {
    FileEdge disk;
    int fd = -1;             // the file, or -1 to take the bytes from `memory`
    std::string_view memory; // what is left of it
    std::size_t memoryBase = 0;
    std::size_t pieceSize = defaultPieceSize;
    std::string carry;
    std::size_t carryBase = 0;
    bool atEnd = false;  // the file is read to its end
    bool done = false;   // the last piece is handed out
    Result failure;      // why a read failed
};

[[nodiscard]] bool fill(PieceReader& reader, Buffer& buffer, std::size_t size)
{
    reserve(buffer, size);
    while (!reader.atEnd && buffer.size < size) {
        std::size_t got = 0;
        reader.failure = readSome(reader.disk, reader.fd, buffer.data.get() + buffer.size, size - buffer.size, got);
        if (!reader.failure.ok()) return false;
        if (got == 0) reader.atEnd = true;
        buffer.size += got;
    }
    return true;
}

// Where to cut `bytes` into a piece and the rest: before a line that opens
// a record whatever stands before it, or after a line outside the records;
// 0 when there is no such place.
std::size_t pieceCut(std::string_view bytes)
{
    const std::size_t cut = lastRecordStart(bytes);
    return cut > 0 ? cut : lastCutOutsideRecords(bytes);
}

// The next piece of bytes in memory, viewed where they stand.
[[nodiscard]] bool nextPieceInMemory(PieceReader& reader, Piece& piece)
{
    std::string_view& rest = reader.memory;
    std::size_t cut = 0;
    for (std::size_t want = reader.pieceSize; want < rest.size() && cut == 0; want *= 2) cut = pieceCut(rest.substr(0, want));
    piece.last = cut == 0;
    reader.done = piece.last;
    if (piece.last) cut = rest.size();
    piece.view = rest.substr(0, cut);
    piece.base = reader.memoryBase;
    rest.remove_prefix(cut);
    reader.memoryBase += cut;
    return true;
}

// The next piece: about pieceSize bytes, cut where pieceCut says. A record
// longer than that is read on until it ends. False after the last piece or
// when a read fails.
[[nodiscard]] bool nextPiece(PieceReader& reader, Piece& piece)
{
    if (reader.done || !reader.failure.ok()) return false;
    if (reader.fd < 0) return nextPieceInMemory(reader, piece);
    Buffer& bytes = piece.bytes;
    bytes.size = 0;
    reserve(bytes, std::max(reader.pieceSize, reader.carry.size()));
    std::memcpy(bytes.data.get(), reader.carry.data(), reader.carry.size());
    bytes.size = reader.carry.size();
    piece.base = reader.carryBase;
    std::size_t want = std::max(reader.pieceSize, bytes.size + 1);
    std::size_t cut = 0;
    for (;;) {
        if (!fill(reader, bytes, want)) return false;
        if (reader.atEnd) break;
        cut = pieceCut(std::string_view(bytes.data.get(), bytes.size));
        if (cut > 0) break;
        want = 2 * bytes.size;
    }
    piece.last = cut == 0;
    reader.done = piece.last;
    if (cut > 0) {
        reader.carry.assign(bytes.data.get() + cut, bytes.size - cut);
        bytes.size = cut;
    } else {
        reader.carry.clear();
    }
    reader.carryBase = piece.base + bytes.size;
    piece.view = std::string_view(bytes.data.get(), bytes.size);
    return true;
}

// Threads that find the items of the pieces handed to them, started when
// the file turns out to have more than one piece. Where no thread can be
// started, the pieces are done on this one.
struct Workers {
    const PieceSink* sink = nullptr;
    std::size_t wanted = 1;  // threads to start once there is more than one piece
    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable pieceDone;
    std::deque<Piece*> work;
    bool stopping = false;
    std::vector<pthread_t> threads;
};

void* workerMain(void* argument)
{
    Workers& workers = *static_cast<Workers*>(argument);
    for (;;) {
        Piece* piece = nullptr;
        {
            std::unique_lock lock(workers.mutex);
            workers.workReady.wait(lock, [&workers] { return workers.stopping || !workers.work.empty(); });
            if (workers.work.empty()) return nullptr;
            piece = workers.work.front();
            workers.work.pop_front();
        }
        workOn(*piece, *workers.sink);
        {
            const std::lock_guard lock(workers.mutex);
            piece->done = true;
        }
        workers.pieceDone.notify_all();
    }
}

// One thread per processor this process may run on, within reason.
std::size_t threadsWanted()
{
    constexpr int most = 8;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    const int processors = sched_getaffinity(0, sizeof usable, &usable) == 0
                               ? CPU_COUNT(&usable)
                               : static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<std::size_t>(std::clamp(processors, 1, most));
}

void startThreads(Workers& workers)
{
    for (std::size_t i = 0; i < workers.wanted; ++i) {
        pthread_t thread{};
        if (pthread_create(&thread, nullptr, workerMain, &workers) != 0) break;
        workers.threads.push_back(thread);
    }
}

// Settled pieces go first, so that they are taken and free again soon.
void handOut(Workers& workers, Piece& piece, bool alone)
{
    if (!alone && workers.threads.empty() && workers.wanted > 1) startThreads(workers);
    if (workers.threads.empty()) {
        workOn(piece, *workers.sink);
        piece.done = true;
        return;
    }
    {
        const std::lock_guard lock(workers.mutex);
        piece.done = false;
        if (piece.settled) workers.work.push_front(&piece);
        else workers.work.push_back(&piece);
    }
    workers.workReady.notify_one();
}

void waitFor(Workers& workers, const Piece& piece)
{
    std::unique_lock lock(workers.mutex);
    workers.pieceDone.wait(lock, [&piece] { return piece.done; });
}

bool isDone(Workers& workers, const Piece& piece)
{
    const std::lock_guard lock(workers.mutex);
    return piece.done;
}

void stopThreads(Workers& workers)
{
    {
        const std::lock_guard lock(workers.mutex);
        workers.stopping = true;
    }
    workers.workReady.notify_all();
    for (pthread_t thread : workers.threads) pthread_join(thread, nullptr);
    workers.threads.clear();
}

// A finding outside the records may go on over the first lines of the
// next piece: it waits in `held` and is put before that piece's findings.
void settlePiece(FileCheck& check, Piece& piece, int& lineBase, PieceCheckCounts& counts, std::optional<Finding>& held)
{
    piece.out.firstRecord = counts.messages;
    for (const ItemFindings& item : piece.items) {
        if (item.kind == ItemKind::record) ++counts.messages;
        if (item.kind == ItemKind::logOff) ++counts.logOffs;
    }
    PieceFindings& out = piece.out;
    out.findings.clear();
    out.text.clear();
    out.errors = out.warnings = 0;
    if (held) out.findings.push_back(std::move(*held));
    held.reset();
    settleItems(check, piece.items, piece.found, lineBase, out.findings);
    lineBase += piece.lines;
    if (!out.findings.empty() && out.findings.back().record == noRecord) {
        held = std::move(out.findings.back());
        out.findings.pop_back();
        // The piece's lines it may quote are gone when it is printed.
        spellOut(*held);
    }
    piece.settled = true;
}

// Each piece is read, its items found by a thread, settled here in file
// order, prepared by a thread and taken here in file order.
Result checkPieces(PieceReader& reader, std::size_t expectedSize, PieceCheckCounts& counts, const PieceSink& sink)
{
    // About the size of a saved record.
    constexpr std::size_t bytesPerRecord = 300;
    FileCheck check = startCheck(expectedSize / bytesPerRecord);
    // Twice as many pieces as threads: while the threads work on some, the
    // others are read, settled and taken here.
    Workers workers;
    workers.sink = &sink;
    workers.wanted = threadsWanted();
    std::vector<Piece> pieces(2 * workers.wanted);
    std::vector<Piece*> free;
    for (Piece& piece : pieces) {
        piece.out.slot = free.size();
        free.push_back(&piece);
    }
    if (sink.begin) sink.begin(pieces.size());
    std::deque<Piece*> toSettle;
    std::deque<Piece*> toTake;
    std::optional<Finding> held;
    int lineBase = 0;
    bool first = true;
    for (;;) {
        while (!free.empty() && nextPiece(reader, *free.back())) {
            Piece* piece = free.back();
            free.pop_back();
            piece->settled = false;
            handOut(workers, *piece, first && piece->last);
            first = false;
            toSettle.push_back(piece);
        }
        if (!toTake.empty() && (toSettle.empty() || isDone(workers, *toTake.front()))) {
            Piece* piece = toTake.front();
            toTake.pop_front();
            waitFor(workers, *piece);
            if (sink.take) sink.take(piece->out);
            free.push_back(piece);
            continue;
        }
        if (toSettle.empty()) break;
        Piece* piece = toSettle.front();
        toSettle.pop_front();
        waitFor(workers, *piece);
        if (!reader.failure.ok()) {
            free.push_back(piece);
            continue;
        }
        settlePiece(check, *piece, lineBase, counts, held);
        if (sink.prepare) handOut(workers, *piece, true);
        toTake.push_back(piece);
    }
    stopThreads(workers);
    if (!reader.failure.ok()) return reader.failure;
    PieceFindings rest;
    if (held) rest.findings.push_back(std::move(*held));
    finishCheck(check, rest.findings);
    if (sink.prepare) sink.prepare(rest);
    if (sink.take) sink.take(rest);
    return {};
}

PieceSink sinkFor(const std::function<void(std::vector<Finding>&)>& onFindings)
{
    PieceSink sink;
    sink.take = [&onFindings](PieceFindings& piece) {
        for (Finding& finding : piece.findings) spellOut(finding);
        onFindings(piece.findings);
    };
    return sink;
}

}  // namespace

Result checkInPieces(const FileEdge& disk, int fd, std::size_t expectedSize, PieceCheckCounts& counts,
                     const PieceSink& sink, std::size_t pieceSize)
{
    PieceReader reader;
    reader.disk = disk;
    reader.fd = fd;
    reader.pieceSize = std::max<std::size_t>(pieceSize, 1);
    return checkPieces(reader, expectedSize, counts, sink);
}

void checkBytesInPieces(std::string_view bytes, PieceCheckCounts& counts, const PieceSink& sink, std::size_t pieceSize)
{
    PieceReader reader;
    reader.memory = bytes;
    reader.pieceSize = std::max<std::size_t>(pieceSize, 1);
    (void)checkPieces(reader, bytes.size(), counts, sink);
}

Result checkInPieces(const FileEdge& disk, int fd, std::size_t expectedSize, PieceCheckCounts& counts,
                     const std::function<void(std::vector<Finding>&)>& onFindings, std::size_t pieceSize)
{
    return checkInPieces(disk, fd, expectedSize, counts, sinkFor(onFindings), pieceSize);
}

void checkBytesInPieces(std::string_view bytes, PieceCheckCounts& counts,
                        const std::function<void(std::vector<Finding>&)>& onFindings, std::size_t pieceSize)
{
    checkBytesInPieces(bytes, counts, sinkFor(onFindings), pieceSize);
}
