// The wire and machine benchmark: runs the built program on a pseudo-terminal
// through a whole session (start-up screens, setup, header form, editor,
// preview and save of the worked example, exit) several times and prints,
// for each figure, the median over the runs next to its budget.
//
//   tarvo_bench [--runs N] [--idle SECONDS] [--program PATH] [--nano PATH]
//
// Times are taken with the steady clock in this process: a key's latency
// runs from just before its bytes are written to the pty master until the
// last byte of the program's answer has been read back (the answer is taken
// as complete once the pty has been silent for a short while). CPU time is
// the kernel's process clock of the program (clock_getcpuclockid, in
// nanoseconds, all threads), as the tick counts of /proc/<pid>/stat are too
// coarse for a budget of a millisecond. Peak memory
// is VmHWM just before the program exits, and in the editor once the
// column-74 bell has rung.
//
// Against nano: in every run nano is measured too, on the same pty: its
// start to a quiet first screen, its peak memory after the same 78
// characters are typed into a line, and for both programs the cycles the
// dynamic loader reports for itself before main (LD_DEBUG=statistics, the
// median of several starts). A second table shows these side by side with
// their ratio. nano is found on the PATH unless --nano names it; without it
// that table is left out. The benchmark reports and never judges: it exits
// 0 unless it cannot run the program at all.
//
// Each run also goes once through the start-up screens, the setup and the
// editor with LANG=C on the same xterm, so that the box comes in the
// terminal's line-drawing set: the screen and key figures marked "(line-
// drawing set)" show what that costs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Millis;
using e2e::Session;
namespace keys = e2e::keys;

// How long the pty must stay silent before an answer counts as complete.
constexpr Millis answerQuiet{15};
// How long a screen may take to arrive at all.
constexpr Millis screenDeadline{5000};

struct Options {
    int runs = 5;
    int idleSeconds = 10;
    std::string program = TARVO_BINARY;
    std::string nano;  // empty: no comparison
};

// The samples of one figure in one run.
using Samples = std::vector<double>;

// Every figure: for each run one value (or several samples, reduced later).
struct Results {
    std::map<std::string, std::vector<double>> perRun;
    std::string failure;  // empty while the runs go well
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double percentile(Samples s, double p)
{
    if (s.empty()) return 0;
    std::sort(s.begin(), s.end());
    auto at = static_cast<std::size_t>(p * static_cast<double>(s.size() - 1) + 0.5);
    return s[std::min(at, s.size() - 1)];
}

double median(const std::vector<double>& v) { return percentile(v, 0.5); }

// Waits for the program's answer to start (within `deadline`) and then for
// the pty to fall silent; gives the time the last byte arrived, or
// `since` when nothing came.
Clock::time_point lastArrival(Session& s, Clock::time_point since, Millis deadline = screenDeadline)
{
    Clock::time_point last = since;
    std::size_t seen = s.bytesReceived();
    auto noteBytes = [&](const Session& t) {
        if (t.bytesReceived() == seen) return false;
        seen = t.bytesReceived();
        last = Clock::now();
        return true;
    };
    if (!s.waitFor(noteBytes, deadline)) return last;
    while (s.waitFor(noteBytes, answerQuiet)) {
    }
    return last;
}

// Bytes and latency of one key press whose answer ends when output stops.
struct Answer {
    std::size_t bytes = 0;
    double latencyUs = 0;
};

Answer press(Session& s, std::string_view bytes)
{
    s.markBytes();
    Clock::time_point sent = Clock::now();
    s.type(bytes);
    Clock::time_point last = lastArrival(s, sent);
    return Answer{s.bytesSinceMark(), micros(last - sent)};
}

// CPU time of all the program's threads so far, in nanoseconds: the
// kernel's process clock, or the tick counts of /proc/<pid>/stat where that
// clock cannot be read. -1 when neither can.
long long cpuNanos(pid_t pid)
{
    clockid_t clock{};
    std::timespec ts{};
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &ts) == 0)
        return ts.tv_sec * 1000000000LL + ts.tv_nsec;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos) return -1;
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return (utime + stime) * (1000000000LL / sysconf(_SC_CLK_TCK));
}

// VmHWM of the program, in KiB.
long peakResidentKib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
}

// CPU time used while the program waits untouched for `seconds`.
double idleCpuMs(Session& s, int seconds)
{
    long long before = cpuNanos(s.pid());
    if (before < 0) return -1;
    // Reading the pty meanwhile keeps the measurement honest: any output the
    // program made while idle would show up as bytes too.
    (void)s.waitUntilSettled(Millis(seconds * 1000), Millis(seconds * 1000 + 1000));
    long long after = cpuNanos(s.pid());
    return static_cast<double>(after - before) / 1e6;
}

// This process's environment, with the loader told to report its statistics.
std::vector<std::string> loaderStatisticsEnvironment()
{
    std::vector<std::string> env{"LD_DEBUG=statistics"};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("LD_DEBUG=")) env.emplace_back(*e);
    return env;
}

// What `program --version` writes on standard error with that environment;
// empty when it cannot be started.
std::string loaderReport(const std::string& program)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env = loaderStatisticsEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program, arg1 = "--version";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; spawned && (got = read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
    close(out[0]);
    if (spawned) waitpid(pid, nullptr, 0);
    return report;
}

// The cycles the dynamic loader spent before `main`, as it reports them
// itself; -1 when it reports nothing.
long long loaderCyclesOnce(const std::string& program)
{
    const std::string report = loaderReport(program);
    const std::string_view key = "total startup time in dynamic loader:";
    std::size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoll(report.c_str() + at + key.size());
}

// The same line typed into both editors: past tarvo's bell at column 74.
const std::string longLine(78, 'A');
constexpr int loaderStartsPerRun = 11;

const std::string workedText = "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY";

const std::string lineDrawingMark = " (line-drawing set)";

class Run {
public:
    Run(const Options& options, Results& results) : options_(options), results_(results) {}

    bool go()
    {
        return startUp() && setup() && headerForm() && editor() && preview() && promptIdle() && leave();
    }

    // The same screens and keys on a terminal that is not UTF-8, without the
    // idle, memory and bell figures.
    bool goWithLineDrawing()
    {
        lineDrawing_ = true;
        return startUp() && setup() && editor() && leave();
    }

private:
    const Options& options_;
    Results& results_;
    Session s_;
    bool lineDrawing_ = false;

    void record(const std::string& figure, double value)
    {
        results_.perRun[lineDrawing_ ? figure + lineDrawingMark : figure].push_back(value);
    }

    void recordKeys(const std::string& name, const std::vector<Answer>& answers)
    {
        Samples bytes, latency;
        for (const Answer& a : answers) {
            bytes.push_back(static_cast<double>(a.bytes));
            latency.push_back(a.latencyUs);
        }
        record(name + ": bytes (largest)", *std::max_element(bytes.begin(), bytes.end()));
        record(name + ": bytes (median)", median(bytes));
        record(name + ": echo p50 (us)", percentile(latency, 0.5));
        record(name + ": echo p99 (us)", percentile(latency, 0.99));
    }

    bool fail(const std::string& what)
    {
        results_.failure = what + s_.screenDump();
        return false;
    }

    // Types `bytes` and waits until the pty is quiet again.
    void settle(std::string_view bytes)
    {
        s_.type(bytes);
        (void)lastArrival(s_, Clock::now());
    }

    // One screen drawn in full after `key`: its bytes, and that it shows `text`.
    bool screen(const std::string& name, std::string_view key, std::string_view text)
    {
        Answer a = press(s_, key);
        if (!s_.waitForText(text, screenDeadline)) return fail(name + " did not show \"" + std::string(text) + "\"");
        record("screen bytes: " + name, static_cast<double>(a.bytes));
        return true;
    }

    bool startUp()
    {
        e2e::SessionOptions options;
        options.program = options_.program;
        if (lineDrawing_) options.locale = "C";
        Clock::time_point started = Clock::now();
        if (!s_.start(options)) return fail("cannot start " + options_.program);
        Clock::time_point last = lastArrival(s_, started);
        if (!s_.waitForText("Press any key to continue", screenDeadline)) return fail("no title screen");
        record("start-up to title drawn (us)", micros(last - started));
        record("screen bytes: title", static_cast<double>(s_.bytesReceived()));
        return screen("warning", "x", "or press any key to continue.") && screen("setup", "x", "Enter your call sign:");
    }

    // Characters typed at the call-sign prompt, then a message number that
    // fails until its "Redo from start" scrolls the window, then the rest.
    bool setup()
    {
        std::vector<Answer> typed;
        for (int i = 0; i < 30; ++i) typed.push_back(press(s_, std::string(1, static_cast<char>('A' + i % 26))));
        recordKeys("key at a prompt", typed);
        settle(std::string(30, '\x7f'));
        settle("N0CALL\r");

        std::vector<Answer> scrolls;
        for (int i = 0; i < 20; ++i) {
            settle("12a");
            Answer a = press(s_, keys::enter);
            if (i >= 6) scrolls.push_back(a);  // from the seventh the window is full and scrolls
        }
        if (s_.rowText(23).find("Redo from start") == std::string::npos) return fail("no scroll at the bottom");
        recordKeys("failed prompt at the bottom (3 rows scroll)", scrolls);
        settle("7\r");
        settle("msgs.txt\r");
        settle("N\r");
        settle("ANYTOWN OH");
        return screen("menu", keys::enter, "Enter selection:");
    }

    bool headerForm()
    {
        settle("1");
        if (!screen("header form", keys::enter, "To element:")) return false;
        for (std::string_view field : {"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE", "OH", "45000", "513 555 0100",
                                       "R", "", "BOB", "", "", "", "", ""})
            settle(std::string(field) + "\r");
        return s_.waitForText("Enter selection:", screenDeadline) || fail("header form did not return");
    }

    bool editor()
    {
        settle("2");
        if (!screen("editor", keys::enter, "CTRL/Q - quit (menu)")) return false;
        std::vector<Answer> typed, arrows;
        for (char ch : workedText) typed.push_back(press(s_, std::string(1, ch)));
        for (std::size_t i = 0; i < workedText.size(); ++i) arrows.push_back(press(s_, keys::left));
        for (std::size_t i = 0; i < workedText.size(); ++i) arrows.push_back(press(s_, keys::right));
        if (s_.cellsText(2, 2, 1 + static_cast<int>(workedText.size())) != workedText)
            return fail("the editor does not show the typed text");
        recordKeys("key in the editor", typed);
        recordKeys("arrow in the editor", arrows);
        if (lineDrawing_) {
            if (s_.rawOutput().find("\x1b(0") == std::string::npos) return fail("the line-drawing set is not used");
            settle(keys::ctrl('q'));
            return s_.waitForText("Enter selection:", screenDeadline) || fail("editor did not return");
        }
        record("idle CPU in the editor (ms per 10 s)", idleCpuMs(s_, options_.idleSeconds) * 10 / options_.idleSeconds);
        if (!ringColumnBell()) return false;
        settle(keys::ctrl('q'));
        return s_.waitForText("Enter selection:", screenDeadline) || fail("editor did not return");
    }

    // A line typed on row 2 of the text past the column-74 bell, the peak
    // memory read, and the line erased again so the preview stays the same.
    bool ringColumnBell()
    {
        settle(keys::enter);  // to the start of the next line
        int bells = s_.bells();
        s_.type(longLine);
        if (!s_.waitFor([bells](const Session& t) { return t.bells() > bells && t.cellsText(3, 2, 79) == longLine; },
                        screenDeadline))
            return fail("no bell at column 74");
        (void)lastArrival(s_, Clock::now(), answerQuiet);
        record("peak resident memory in the editor after the bell (KiB)", static_cast<double>(peakResidentKib(s_.pid())));
        settle(keys::ctrl('l'));
        settle(keys::up);
        return true;
    }

    bool preview()
    {
        settle("3");
        if (!screen("preview", keys::enter, "(S)ave to disk file")) return false;
        settle("S");
        return s_.waitForText("Enter selection:", screenDeadline) || fail("preview did not return");
    }

    bool promptIdle()
    {
        record("idle CPU at a prompt (ms per 10 s)", idleCpuMs(s_, options_.idleSeconds) * 10 / options_.idleSeconds);
        return true;
    }

    bool leave()
    {
        settle("4\r");
        if (!s_.waitForText("otherwise just press the RETURN.", screenDeadline)) return fail("no exit question");
        record("peak resident memory (KiB)", static_cast<double>(peakResidentKib(s_.pid())));
        s_.type(keys::enter);
        if (s_.waitForExit() != e2e::exitedWith(0)) return fail("the program did not exit with 0");
        if (lineDrawing_ && s_.rawOutput().rfind("\x1b(0") > s_.rawOutput().rfind("\x1b(B"))
            return fail("the terminal was left in the line-drawing set");
        return true;
    }
};

// nano on the same pty: its start to a quiet first screen and its peak
// memory once the same long line is typed.
class NanoRun {
public:
    NanoRun(const Options& options, Results& results) : options_(options), results_(results) {}

    bool go()
    {
        e2e::SessionOptions options;
        options.program = options_.nano;
        options.args = {"--ignorercfiles"};
        Clock::time_point started = Clock::now();
        if (!s_.start(options)) return fail("cannot start " + options_.nano);
        Clock::time_point last = lastArrival(s_, started);
        if (!s_.waitForText("Help", screenDeadline)) return fail("nano showed no first screen");
        record("nano: start-up to a quiet first screen (us)", micros(last - started));
        s_.type(longLine);
        // The line scrolls sideways past the last column: its end is in view.
        if (!s_.waitFor([](const Session& t) { return t.rowText(1).find("Modified") != std::string::npos &&
                                                      t.rowText(2).find("<AAAAA") != std::string::npos; },
                        screenDeadline))
            return fail("nano did not show the typed line");
        (void)lastArrival(s_, Clock::now(), answerQuiet);
        record("nano: peak resident memory in the editor (KiB)", static_cast<double>(peakResidentKib(s_.pid())));
        return true;
    }

private:
    const Options& options_;
    Results& results_;
    Session s_;

    void record(const std::string& figure, double value) { results_.perRun[figure].push_back(value); }
    bool fail(const std::string& what)
    {
        results_.failure = what + s_.screenDump();
        return false;
    }
};

void addSample(Samples& samples, long long value)
{
    if (value >= 0) samples.push_back(static_cast<double>(value));
}

void recordMedian(Results& results, const std::string& figure, const Samples& samples)
{
    if (!samples.empty()) results.perRun[figure].push_back(median(samples));
}

// Loader cycles of the program and, unless it is empty, nano, the starts of
// the two interleaved so both see the same load.
void measureLoaders(const Options& options, Results& results)
{
    Samples own, nano;
    for (int i = 0; i < loaderStartsPerRun; ++i) {
        addSample(own, loaderCyclesOnce(options.program));
        if (!options.nano.empty()) addSample(nano, loaderCyclesOnce(options.nano));
    }
    recordMedian(results, "dynamic loader cycles before main", own);
    recordMedian(results, "nano: dynamic loader cycles before main", nano);
}

struct Budget {
    std::string figure;
    double limit;  // 0: no budget, the figure is shown for information
};

const std::vector<Budget> budgets = {
    {"start-up to title drawn (us)", 5000},
    {"screen bytes: title", 0},
    {"screen bytes: title" + lineDrawingMark, 0},
    {"screen bytes: warning", 0},
    {"screen bytes: setup", 0},
    {"screen bytes: menu", 400},
    {"screen bytes: header form", 0},
    {"screen bytes: editor", 1600},
    {"screen bytes: editor" + lineDrawingMark, 1600},
    {"screen bytes: preview", 0},
    {"key in the editor: bytes (largest)", 20},
    {"key in the editor: bytes (median)", 20},
    {"key in the editor: echo p50 (us)", 0},
    {"key in the editor: echo p99 (us)", 1000},
    {"key in the editor: bytes (largest)" + lineDrawingMark, 20},
    {"key in the editor: bytes (median)" + lineDrawingMark, 20},
    {"arrow in the editor: bytes (largest)" + lineDrawingMark, 0},
    {"arrow in the editor: bytes (median)" + lineDrawingMark, 0},
    {"key at a prompt: bytes (largest)", 0},
    {"key at a prompt: bytes (median)", 0},
    {"key at a prompt: echo p50 (us)", 0},
    {"key at a prompt: echo p99 (us)", 1000},
    {"arrow in the editor: bytes (largest)", 0},
    {"arrow in the editor: bytes (median)", 0},
    {"arrow in the editor: echo p50 (us)", 0},
    {"arrow in the editor: echo p99 (us)", 1000},
    {"failed prompt at the bottom (3 rows scroll): bytes (largest)", 120},
    {"failed prompt at the bottom (3 rows scroll): bytes (median)", 120},
    {"failed prompt at the bottom (3 rows scroll): echo p50 (us)", 0},
    {"failed prompt at the bottom (3 rows scroll): echo p99 (us)", 1000},
    {"idle CPU in the editor (ms per 10 s)", 1},
    {"idle CPU at a prompt (ms per 10 s)", 1},
    {"peak resident memory (KiB)", 4096},
    {"peak resident memory in the editor after the bell (KiB)", 4096},
    {"dynamic loader cycles before main", 0},
};

// The figures set against nano's.
struct Comparison {
    std::string label, own, nano;
};

const std::vector<Comparison> againstNano = {
    {"start-up to a quiet first screen (us)", "start-up to title drawn (us)", "nano: start-up to a quiet first screen (us)"},
    {"peak resident memory in the editor, after the column-74 bell (KiB)",
     "peak resident memory in the editor after the bell (KiB)", "nano: peak resident memory in the editor (KiB)"},
    {"dynamic loader, cycles before main", "dynamic loader cycles before main", "nano: dynamic loader cycles before main"},
};

std::string formatValue(double v)
{
    char buffer[32];
    if (v == static_cast<long long>(v))
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
    else
        std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

void printTable(const Results& results, int runs)
{
    std::printf("%-62s %10s %8s  %s\n", "figure (median of runs)", "median", "budget", "verdict");
    for (const Budget& b : budgets) {
        auto it = results.perRun.find(b.figure);
        if (it == results.perRun.end()) continue;
        double m = median(it->second);
        std::string budget = b.limit > 0 ? formatValue(b.limit) : "-";
        const char* verdict = b.limit <= 0 ? "" : m <= b.limit ? "within" : "OVER";
        std::printf("%-62s %10s %8s  %s\n", b.figure.c_str(), formatValue(m).c_str(), budget.c_str(), verdict);
    }
    std::printf("(%d runs; latencies and CPU on this machine as loaded now)\n", runs);
}

void printAgainstNano(const Results& results, const std::string& nano)
{
    std::printf("\n%-70s %10s %10s %7s\n", "against nano, measured in the same runs (median)", "tarvo", "nano", "ratio");
    for (const Comparison& c : againstNano) {
        auto a = results.perRun.find(c.own);
        auto b = results.perRun.find(c.nano);
        if (a == results.perRun.end() || b == results.perRun.end()) continue;
        double mine = median(a->second), other = median(b->second);
        char ratio[32] = "-";
        if (mine > 0 && other > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", mine / other);
        std::printf("%-70s %10s %10s %7s\n", c.label.c_str(), formatValue(mine).c_str(), formatValue(other).c_str(), ratio);
    }
    std::printf("(nano is %s --ignorercfiles; a ratio of at most 1.00x is as light as nano)\n", nano.c_str());
}

// nano on the PATH, or nothing.
std::string findNano()
{
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        std::size_t end = dirs.find(':');
        std::string candidate = std::string(dirs.substr(0, end)) + "/nano";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        dirs = end == std::string_view::npos ? std::string_view{} : dirs.substr(end + 1);
    }
    return {};
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue) options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--idle" && hasValue) options.idleSeconds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--program" && hasValue) options.program = argv[++i];
        else if (arg == "--nano" && hasValue) options.nano = argv[++i];
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    options.nano = findNano();
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: tarvo_bench [--runs N] [--idle SECONDS] [--program PATH] [--nano PATH]\n");
        return 2;
    }
    Results results;
    int done = 0;
    for (int i = 0; i < options.runs; ++i) {
        Run run(options, results);
        if (!run.go()) {
            std::fprintf(stderr, "run %d stopped: %s\n", i + 1, results.failure.c_str());
            break;
        }
        ++done;
        if (!Run(options, results).goWithLineDrawing())
            std::fprintf(stderr, "run %d with the line-drawing set stopped: %s\n", i + 1, results.failure.c_str());
        if (!options.nano.empty() && !NanoRun(options, results).go()) {
            std::fprintf(stderr, "nano in run %d stopped: %s\n", i + 1, results.failure.c_str());
            options.nano.clear();
        }
        measureLoaders(options, results);
    }
    if (done == 0) return 1;
    printTable(results, done);
    if (options.nano.empty())
        std::printf("\nnano not found (--nano PATH names it): no comparison\n");
    else
        printAgainstNano(results, options.nano);
    return 0;
}
