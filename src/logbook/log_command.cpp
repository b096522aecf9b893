#include "logbook/log_command.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>

#include "logbook/log_rows.h"
#include "base/text.h"
#include "traffic/monthly_report.h"

namespace {

constexpr const char* logUsage =
    "Usage: tarvo log [--since DATE] [--until DATE] [--number N] [--station CALL]\n"
    "                 [--kind KIND] [--tsv]\n";
constexpr const char* logHelp =
    "\n"
    "Prints the station's traffic log, oldest first: every message originated,\n"
    "relayed in, sent to a board and received from one.\n"
    "\n"
    "  --since DATE     lines of DATE (YYYY-MM-DD, UTC) and later\n"
    "  --until DATE     lines of DATE and earlier\n"
    "  --number N       lines of message number N\n"
    "  --station CALL   lines of messages from station of origin CALL\n"
    "  --kind KIND      originated, originated-again, relayed-in, sent, received,\n"
    "                   delivered, undeliverable or service\n"
    "  --tsv            the lines as stored (tab-separated, with the header)\n";
constexpr const char* reportUsage = "Usage: tarvo report [--month YYYY-MM] [--verbose]\n";
constexpr const char* reportHelp =
    "\n"
    "Counts the station's activity of a month (the last one by default, UTC)\n"
    "from the traffic log: messages originated for third parties, sent and\n"
    "received on the air, delivered, and the total. Lines that do not count\n"
    "are shown apart with the reason; --verbose lists the lines behind each.\n";

ExitStatus refuse(std::FILE* err, const char* command, const std::string& what, const char* usage)
{
    std::fprintf(err, "%s: %s\n%s", command, what.c_str(), usage);
    return ExitStatus::usage;
}

bool isDateText(std::string_view date)
{
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    for (std::size_t i = 0; i < date.size(); ++i)
        if (i != 4 && i != 7 && (date[i] < '0' || date[i] > '9')) return false;
    return true;
}

bool isKind(std::string_view kind)
{
    using namespace traffic;
    for (std::string_view known : {originated, originatedAgain, relayedIn, sent, received, delivered, undeliverable, service})
        if (kind == known) return true;
    return false;
}

struct LogFilter {
    std::string since, until, number, station, kind;
    bool tsv = false;
};

bool passes(const LogFilter& filter, const traffic::Entry& entry)
{
    const std::string_view day = traffic::dayOf(entry.when);
    if (!filter.since.empty() && day < filter.since) return false;
    if (!filter.until.empty() && day > filter.until) return false;
    if (!filter.number.empty() && entry.number != filter.number) return false;
    if (!filter.station.empty() && !equalsIgnoringCase(entry.station, filter.station)) return false;
    return filter.kind.empty() || entry.kind == filter.kind;
}

// Reads one option and its value; an error text, or empty.
std::string parseLogOption(std::span<const char* const> args, std::size_t& i, LogFilter& filter)
{
    const std::string_view word = args[i];
    if (word == "--tsv") {
        filter.tsv = true;
        return {};
    }
    struct Valued {
        std::string_view name;
        std::string LogFilter::*field;
    };
    static constexpr Valued valued[] = {{"--since", &LogFilter::since}, {"--until", &LogFilter::until},
                                        {"--number", &LogFilter::number}, {"--station", &LogFilter::station},
                                        {"--kind", &LogFilter::kind}};
    for (const Valued& option : valued) {
        if (word != option.name) continue;
        if (i + 1 >= args.size()) return "option " + std::string(word) + " needs a value";
        const std::string value = args[++i];
        if ((option.field == &LogFilter::since || option.field == &LogFilter::until) && !isDateText(value))
            return std::string(word) + " takes a date YYYY-MM-DD, not " + printable(value, 40);
        if (option.field == &LogFilter::kind && !isKind(value)) return "no kind of line is named " + printable(value, 40);
        filter.*option.field = value;
        return {};
    }
    return "unknown option " + printable(word, 40);
}

bool wantsHelp(std::span<const char* const> args)
{
    return args.size() == 1 && std::string_view(args[0]) == "--help";
}

void printCount(std::FILE* out, const traffic::MonthReport& report, const traffic::LogView& log, std::size_t kind,
                bool verbose)
{
    std::fprintf(out, "  %-12s %5zu\n", std::string(traffic::countNames[kind]).c_str(), report.counted[kind].size());
    if (!verbose) return;
    for (std::size_t at : report.counted[kind]) std::fprintf(out, "      %s\n", logRow(log.entries[at]).c_str());
}

// The lines that did not count: how many for each reason, and under
// --verbose each line.
void printNotCounted(std::FILE* out, const traffic::MonthReport& report, const traffic::LogView& log, bool verbose)
{
    if (report.notCounted.empty()) return;
    std::fprintf(out, "\nNot counted: %zu line(s)\n", report.notCounted.size());
    std::vector<std::string> reasons;
    for (const traffic::NotCounted& line : report.notCounted)
        if (std::find(reasons.begin(), reasons.end(), line.reason) == reasons.end()) reasons.push_back(line.reason);
    for (const std::string& reason : reasons) {
        std::size_t count = 0;
        for (const traffic::NotCounted& line : report.notCounted) count += line.reason == reason ? 1 : 0;
        std::fprintf(out, "  %5zu  %s\n", count, reason.c_str());
        if (!verbose) continue;
        for (const traffic::NotCounted& line : report.notCounted)
            if (line.reason == reason) std::fprintf(out, "         %s\n", logRow(log.entries[line.entry]).c_str());
    }
}

}  // namespace

ExitStatus runLogCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out, std::FILE* err)
{
    if (wantsHelp(args)) {
        std::fprintf(out, "%s%s", logUsage, logHelp);
        return ExitStatus::success;
    }
    LogFilter filter;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (const std::string error = parseLogOption(args, i, filter); !error.empty())
            return refuse(err, "tarvo log", error, logUsage);
    std::string path;
    traffic::LogView log;
    if (Result r = readStationLog(disk, path, log); !r.ok()) return refuse(err, "tarvo log", r.describe(), "");
    if (filter.tsv) std::fputs(traffic::headerLine().c_str(), out);
    else if (!log.entries.empty()) std::fprintf(out, "%s\n", logRowTitles().c_str());
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        if (!passes(filter, log.entries[i])) continue;
        if (filter.tsv) std::fputs(traffic::formatLine(log.entries[i]).c_str(), out);
        else std::fprintf(out, "%s\n", logRow(log.entries[i]).c_str());
    }
    if (log.entries.empty() && !filter.tsv) std::fprintf(out, "No traffic logged yet in %s.\n", printable(path).c_str());
    return ExitStatus::success;
}

ExitStatus runReportCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out, std::FILE* err)
{
    if (wantsHelp(args)) {
        std::fprintf(out, "%s%s", reportUsage, reportHelp);
        return ExitStatus::success;
    }
    std::string month = traffic::previousMonth(std::time(nullptr));
    bool verbose = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        if (word == "--verbose") {
            verbose = true;
        } else if (word == "--month" && i + 1 < args.size()) {
            month = args[++i];
            if (!traffic::isMonthText(month))
                return refuse(err, "tarvo report", "--month takes YYYY-MM, not " + printable(month, 40), reportUsage);
        } else {
            return refuse(err, "tarvo report",
                          word == "--month" ? "option --month needs a value" : "unknown option " + printable(word, 40),
                          reportUsage);
        }
    }
    std::string path;
    traffic::LogView log;
    if (Result r = readStationLog(disk, path, log); !r.ok()) return refuse(err, "tarvo report", r.describe(), "");
    const traffic::MonthReport report = traffic::countMonth(log.entries, month);
    std::fprintf(out, "Station activity, %s (from %s)\n\n", month.c_str(), printable(path).c_str());
    for (std::size_t kind = 0; kind < traffic::countKinds; ++kind) printCount(out, report, log, kind, verbose);
    std::fprintf(out, "  %-12s %5zu\n", "Total", report.total());
    printNotCounted(out, report, log, verbose);
    return ExitStatus::success;
}
