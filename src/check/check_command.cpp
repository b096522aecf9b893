// `tarvo check` and `tarvo list`: read each file in pieces, give each item
// to the rules as it is read, print the findings or the overview. Memory
// stays small whatever the file's size.
#include "check/check_command.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "board/settings.h"
#include "reading/message_reader.h"
#include "reading/message_rules.h"
#include "check/piece_check.h"
#include "edges/file_edge.h"
#include "radiogram/text_rules.h"
#include "radiogram/radiogram.h"
#include "base/usage_error.h"
#include "traffic/station_memory.h"
#include "traffic/traffic_file.h"
#include "traffic/traffic_records.h"

namespace {

// Reads a file in pieces into a buffer that only grows for an item longer
// than it. The cursor's window is the part of the buffer read so far.
struct FileWindow {
    FileEdge disk;
    int fd = -1;
    std::string buffer;
    std::size_t filled = 0;
    ItemCursor cursor;
    FileRecord record;    // the record last read, its room kept
    Result failure;       // why a read failed
};

Result openWindow(const FileEdge& disk, const char* name, FileWindow& window)
{
    window.disk = disk;
    if (Result opened = openFile(disk, name, O_RDONLY | O_CLOEXEC, 0, window.fd); !opened.ok()) return opened;
    window.cursor.final = false;
    return {};
}

void closeWindow(FileWindow& window)
{
    if (window.fd >= 0) (void)closeFile(window.disk, window.fd);
    window.fd = -1;
}

// Moves what is not read yet to the front of the buffer and reads more
// after it; at the end of the file the window becomes final.
[[nodiscard]] bool readMore(FileWindow& window)
{
    ItemCursor& cursor = window.cursor;
    const std::size_t kept = window.filled - cursor.at;
    if (cursor.at > 0) std::memmove(window.buffer.data(), window.buffer.data() + cursor.at, kept);
    cursor.base += cursor.at;
    cursor.at = 0;
    window.filled = kept;
    constexpr std::size_t firstSize = std::size_t{1} << 20;
    if (window.buffer.empty()) window.buffer.resize(firstSize);
    else if (window.filled == window.buffer.size()) window.buffer.resize(2 * window.buffer.size());
    std::size_t got = 0;
    window.failure = readSome(window.disk, window.fd, window.buffer.data() + window.filled, window.buffer.size() - window.filled, got);
    if (!window.failure.ok()) return false;
    if (got == 0) cursor.final = true;
    window.filled += got;
    cursor.bytes = std::string_view(window.buffer.data(), window.filled);
    return true;
}

// The next item of the file, reading more of it as needed. False at the
// end of the file or when a read fails (then with `failure` set).
[[nodiscard]] bool nextItem(FileWindow& window, FileItem& item)
{
    for (;;) {
        switch (readNextItem(window.cursor, item, window.record)) {
        case ItemRead::item: return true;
        case ItemRead::end: return false;
        case ItemRead::needMore:
            if (!readMore(window)) return false;
            break;
        }
    }
}

std::string counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

[[nodiscard]] ExitStatus finishOutput(std::FILE* out, std::FILE* err, ExitStatus status)
{
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "tarvo: %s\n", failedTo(systemFailure(), "write the output", "").describe().c_str());
        return ExitStatus::usage;
    }
    return status;
}

struct FileSummary {
    std::size_t messages = 0;
    std::size_t logOffs = 0;
    std::size_t errors = 0;
    std::size_t warnings = 0;
};

// The output of one file, held until the file is read to its end so that a
// file that cannot be read leaves nothing half printed; a long output goes
// out in pieces.
struct Output {
    static constexpr std::size_t longText = std::size_t{1} << 20;
    std::FILE* out = nullptr;
    std::string pending;

    void add(std::string_view text)
    {
        pending += text;
        flushWhenLong();
    }
    // A long text goes out as it stands, without a copy.
    void addPiece(std::string_view text)
    {
        if (text.size() < longText) {
            add(text);
            return;
        }
        flush();
        std::fwrite(text.data(), 1, text.size(), out);
    }
    void flushWhenLong()
    {
        if (pending.size() >= longText) flush();
    }
    void flush()
    {
        std::fwrite(pending.data(), 1, pending.size(), out);
        pending.clear();
    }
};

void appendNumber(std::string& to, int n)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    to.append(digits, end);
}

// The output line of a finding: a run of lines as its range and count.
// It is written straight into the text, with no text in between.
void addFindingLine(std::string& to, std::string_view name, const Finding& finding)
{
    const bool error = finding.severity == Severity::error;
    to += name;
    to += ':';
    appendNumber(to, finding.line);
    if (finding.lines > 1) {
        to += '-';
        appendNumber(to, finding.line + finding.lines - 1);
    }
    to += error ? ": error: " : ": warning: ";
    appendText(to, finding);
    if (finding.lines > 1) {
        to += " (";
        appendNumber(to, finding.lines);
        to += " lines)";
    }
    to += '\n';
}

// The lines of a piece's findings, made on the thread that prepares them.
void writeFindingLines(PieceFindings& piece, std::string_view name)
{
    for (const Finding& finding : piece.findings) {
        addFindingLine(piece.text, name, finding);
        (finding.severity == Severity::error ? piece.errors : piece.warnings) += static_cast<std::size_t>(finding.lines);
    }
    piece.findings.clear();
}

void addSummary(Output& output, const std::string& name, const FileSummary& s)
{
    output.add(name + ": " + counted(s.messages, "message", "messages") + ", " +
               counted(s.logOffs, "log-off line", "log-off lines") + ", " + counted(s.errors, "error", "errors") + ", " +
               counted(s.warnings, "warning", "warnings") + "\n");
}

// The addressee's town without the state and zip the program puts after it.
std::string_view cityOf(const FileRecord& record)
{
    const auto lines = linesOf(record, record.addressee);
    if (lines.empty()) return {};
    // The town line is the one with the state and the zip, wherever the
    // address has it; without one, the third line as the program saves it.
    std::string_view town = trimmed(lines[std::min<std::size_t>(2, lines.size() - 1)].text);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (!stateOfTownLine(line->text).empty()) {
            town = trimmed(line->text);
            break;
        }
    std::vector<Word> words = wordsOf(town);
    if (words.size() > 1 && (allDigits(words.back().text) || words.back().text.find('-') != std::string_view::npos)) words.pop_back();
    if (words.size() > 1 && words.back().text.size() == 2 && isLetter(words.back().text[0]) && isLetter(words.back().text[1]))
        words.pop_back();
    if (words.empty()) return {};
    return town.substr(0, words.back().at + words.back().text.size());
}

// Exactly `width` characters, whatever the field holds, so the columns
// stay aligned: a longer text (or its \xNN forms) is cut.
std::string column(std::string_view text, std::size_t width)
{
    std::string shown = printable(text.substr(0, std::min(text.size(), width)));
    shown.resize(width, ' ');
    return shown;
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatted(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string listLine(std::size_t position, const FileRecord& record, bool hasError)
{
    const Preamble& p = record.preamble;
    int groups = 0;
    for (const FileLine& line : linesOf(record, record.text)) groups += countGroups(line.text);
    const std::string check(p.checkText);
    return formatted("%5zu %-7s%-10s%-9s%-11s%-3s%-21s%-8s%6d  %s\n", position, column(p.number, 6).c_str(),
                     column(p.precedence, 9).c_str(), column(p.handling, 8).c_str(), column(record.send.to, 10).c_str(),
                     column(record.send.state, 2).c_str(), column(cityOf(record), 20).c_str(), column(check, 7).c_str(),
                     groups, hasError ? "yes" : "no");
}

// Reads the file item by item through the rules: `onItem(&item, record,
// findings)` for each, with the findings that became certain then, and
// `onItem(nullptr, ...)` at the end with the last ones. A read that fails
// ends it with the system's error.
template <typename OnItem>
Result walkWindow(FileWindow& window, OnItem onItem)
{
    FileCheck check = startCheck();
    std::vector<Finding> findings;
    FileItem item;
    while (nextItem(window, item)) {
        checkItem(check, item, window.record, findings);
        onItem(&item, window.record, findings);
    }
    closeWindow(window);
    if (!window.failure.ok()) return window.failure;
    finishCheck(check, findings);
    onItem(nullptr, window.record, findings);
    return {};
}

template <typename OnItem>
Result walkFile(const FileEdge& disk, const char* name, OnItem onItem)
{
    FileWindow window;
    if (Result opened = openWindow(disk, name, window); !opened.ok()) return opened;
    return walkWindow(window, onItem);
}

// `tarvo check` of one file, a pipe or the like, in pieces on several
// threads.
Result checkFile(const FileEdge& disk, const char* name, std::size_t pieceSize, FileSummary& summary,
                 const PieceSink& sink)
{
    int fd = -1;
    if (Result opened = openFile(disk, name, O_RDONLY | O_CLOEXEC, 0, fd); !opened.ok()) return opened;
    struct stat info {};
    const std::size_t size =
        lookUpOpen(disk, fd, info).ok() && S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    PieceCheckCounts counts;
    const Result read = checkInPieces(disk, fd, size, counts, sink, pieceSize);
    (void)closeFile(disk, fd);
    summary.messages = counts.messages;
    summary.logOffs = counts.logOffs;
    return read;
}

// The station's traffic log as the check reads it, and who the station is.
struct StationLog {
    std::string path;
    traffic::Station station;
    std::vector<traffic::Entry> entries;
    traffic::LoggedNumbers numbers;  // the entries by station and number
};

// A settings file that cannot be read leaves the defaults: the check reads
// the message file all the same.
StationLog findStationLog(const FileEdge& disk)
{
    ParsedSettings settings;
    if (!loadSettings(disk, settings).ok()) settings = ParsedSettings{};
    StationLog log;
    log.path = traffic::logPathFor(settingPath(settings, "log"));
    traffic::KeptSetup kept;
    (void)traffic::readKeptSetup(disk, traffic::keptSetupPath(), kept);
    log.station.call = kept.call.empty() ? settingValue(settings, "call") : kept.call;
    log.station.ownNames = traffic::namesOf(settingValue(settings, "own-names"));
    traffic::LogView view;
    if (!log.path.empty() && traffic::loadLog(disk, log.path, view).ok()) log.entries = std::move(view.entries);
    log.numbers = traffic::indexByNumber(log.entries);
    return log;
}

bool readsAgainstLog(const StationLog& log)
{
    return !log.path.empty() && (!log.entries.empty() || !log.station.call.empty());
}

// What the log adds to the check of a record: a warning when the station
// used its number on another day this year, and its originated line when
// it is the station's own record and an editor saved it but was cut off
// before it logged it (the check adds that line to the log).
void checkAgainstLog(const StationLog& log, const FileRecord& record, std::string_view file, std::string_view now,
                     std::vector<Finding>& own, std::vector<traffic::Entry>& unlogged)
{
    if (const auto reuse = traffic::numberReuseOf(record, log.numbers)) {
        Finding warning;
        warning.line = reuse->line;
        warning.severity = Severity::warning;
        warning.text = "number " + printable(reuse->number) + " of " + printable(reuse->station) + " was used already on " +
                       reuse->day + " (traffic log): the receiving station may take this message for a repeat";
        own.push_back(std::move(warning));
    }
    if (auto entry = traffic::missingOriginatedFor(record, log.numbers, log.station, file, now))
        unlogged.push_back(std::move(*entry));
}

// The lines missing from the log, each message once, in file order, and
// those found in each piece not taken yet.
struct UnloggedLines {
    std::vector<traffic::Entry> entries;
    std::unordered_set<std::string> messages;
    std::vector<std::vector<traffic::Entry>> inPiece;

    void add(std::vector<traffic::Entry>& found)
    {
        for (traffic::Entry& entry : found)
            if (messages.insert(traffic::messageKey(entry)).second) entries.push_back(std::move(entry));
        found.clear();
    }
};

void addToLog(const FileEdge& disk, const StationLog& log, const std::vector<traffic::Entry>& missing)
{
    if (missing.empty()) return;
    (void)traffic::updateLog(disk, log.path, [&](const std::vector<traffic::Entry>& logged) {
        const traffic::LoggedNumbers index = traffic::indexByNumber(logged);
        std::vector<traffic::Entry> added;
        for (const traffic::Entry& entry : missing)
            if (!traffic::logsMessage(index, entry)) added.push_back(entry);
        return added;
    });
}

}  // namespace

ExitStatus runCheckCommand(std::span<const char* const> files, const FileEdge& disk, std::FILE* out, std::FILE* err,
                           std::size_t pieceSize)
{
    if (files.empty()) {
        std::fputs(usageErrorText("check: missing file operand").c_str(), err);
        return ExitStatus::usage;
    }
    ExitStatus status = ExitStatus::success;
    const StationLog stationLog = findStationLog(disk);
    const std::string now = traffic::utcStamp(std::time(nullptr));
    for (const char* name : files) {
        const std::string shownName = printable(name);
        const std::string file = traffic::absolutePath(name);
        Output output{out, {}};
        FileSummary summary;
        UnloggedLines unlogged;
        PieceSink sink;
        sink.begin = [&unlogged](std::size_t pieces) { unlogged.inPiece.resize(pieces); };
        if (readsAgainstLog(stationLog))
            sink.aboutRecord = [&](const FileRecord& record, std::vector<Finding>& own, PieceFindings& piece) {
                checkAgainstLog(stationLog, record, file, now, own, unlogged.inPiece[piece.slot]);
            };
        sink.prepare = [&shownName](PieceFindings& piece) { writeFindingLines(piece, shownName); };
        sink.take = [&](PieceFindings& piece) {
            output.addPiece(piece.text);
            summary.errors += piece.errors;
            summary.warnings += piece.warnings;
            unlogged.add(unlogged.inPiece[piece.slot]);
        };
        const Result read = checkFile(disk, name, pieceSize, summary, sink);
        if (!read.ok()) {
            std::fprintf(err, "tarvo: %s\n", failedTo(read, "read", name).describe().c_str());
            status = ExitStatus::usage;
            continue;
        }
        addToLog(disk, stationLog, unlogged.entries);
        addSummary(output, shownName, summary);
        output.flush();
        if (status == ExitStatus::success && summary.errors > 0) status = ExitStatus::failure;
    }
    return finishOutput(out, err, status);
}

ExitStatus runListCommand(std::span<const char* const> files, const FileEdge& disk, std::FILE* out, std::FILE* err)
{
    if (files.size() != 1) {
        const std::string problem = files.empty() ? std::string("list: missing file operand")
                                                  : "list: extra operand '" + printable(files[1]) + "'";
        std::fputs(usageErrorText(problem).c_str(), err);
        return ExitStatus::usage;
    }
    Output output{out, {}};
    output.add("  POS NUMBER PREC      HANDLING ZIP        ST CITY                 CHECK   GROUPS  ERROR\n");
    std::string logOffs;
    std::size_t records = 0;
    const Result read = walkFile(disk, files[0], [&](const FileItem* item, const FileRecord& record, std::vector<Finding>& findings) {
        if (item != nullptr && item->kind == ItemKind::record) {
            output.add(listLine(records + 1, record, recordHasError(findings, records)));
            ++records;
        }
        if (item != nullptr && item->kind == ItemKind::logOff)
            logOffs += "log-off line " + std::to_string(item->firstLine) + ": " + printable(trimmed(item->text)) + "\n";
        findings.clear();
    });
    if (!read.ok()) {
        std::fprintf(err, "tarvo: %s\n", failedTo(read, "read", files[0]).describe().c_str());
        return ExitStatus::usage;
    }
    output.add(logOffs);
    output.flush();
    return finishOutput(out, err, ExitStatus::success);
}
