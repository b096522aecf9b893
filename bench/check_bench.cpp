// The message file check benchmark: writes message files of about 100 MB
// (records as the program saves them, with varied addressees and texts: the
// benchmark file with a fault in one record of fifty, one with several
// warnings in every record, one with every record saved twice, one with no
// finding) and a file of empty lines only (12 MB unless --empty-megabytes).
// It prints how fast the benchmark file is read from the page cache and the
// disk, read into records and checked in this process; then `tarvo check`
// of each file beside `md5sum` of it, on all processors and on two, with
// the ratio of the two times and the peak resident memory; then the
// sender's preparation (`tarvo send FILE --dry-run`) against the check.
// Last, a row for each target with the figure measured beside it.
//
//   check_bench [--megabytes N] [--empty-megabytes N] [--runs N] [--program PATH] [--keep yes]
//
// --keep yes leaves the files in /tmp and names the folder, for a profiler.
//
// It reports and never judges: it exits 0 unless it cannot run at all.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generated_files.h"
#include "reading/message_reader.h"
#include "reading/message_rules.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double megabytes = 100;
    double blankMegabytes = 12;
    int runs = 5;
    std::string program = TARVO_BINARY;
    bool keep = false;
};

std::string messageFile(double megabytes, generated::Kind kind = generated::Kind::benchmark)
{
    return generated::messageFile(kind, static_cast<std::size_t>(megabytes * 1e6));
}

// The median time of `runs` calls, in seconds.
double medianOf(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool readFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[1 << 16];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return true;
}

// Reads the file past the page cache (O_DIRECT), as from a cold disk;
// false where the file system does not allow it.
bool readFileUncached(const std::string& path)
{
    constexpr std::size_t block = 1 << 20;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT);
    if (fd < 0) return false;
    void* buffer = nullptr;
    if (posix_memalign(&buffer, 4096, block) != 0) {
        ::close(fd);
        return false;
    }
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, block)) > 0) {}
    std::free(buffer);
    ::close(fd);
    return got == 0;
}

struct ProgramRun {
    int status = -1;
    long peakKilobytes = 0;  // the largest resident set of the run
};

using Command = std::vector<std::string>;

ProgramRun runProgram(const Command& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return {};
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0) {}
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// A child's peak memory counts the memory of the process it was started
// from, so the program is started by a small helper process forked before
// the benchmark fills its own memory. It runs commands[N] once for each
// byte N it reads and answers with a ProgramRun.
struct Launcher {
    int requests = -1;
    int answers = -1;
};

Launcher startLauncher(const std::vector<Command>& commands)
{
    int toLauncher[2];
    int fromLauncher[2];
    if (::pipe(toLauncher) != 0 || ::pipe(fromLauncher) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        ::close(toLauncher[1]);
        ::close(fromLauncher[0]);
        for (unsigned char request = 0; ::read(toLauncher[0], &request, 1) == 1;) {
            const ProgramRun run = request < commands.size() ? runProgram(commands[request]) : ProgramRun{};
            if (::write(fromLauncher[1], &run, sizeof run) != static_cast<ssize_t>(sizeof run)) break;
        }
        ::_exit(0);
    }
    ::close(toLauncher[0]);
    ::close(fromLauncher[1]);
    return {toLauncher[1], fromLauncher[0]};
}

ProgramRun launch(const Launcher& launcher, unsigned char request)
{
    ProgramRun run;
    if (::write(launcher.requests, &request, 1) != 1 || ::read(launcher.answers, &run, sizeof run) != static_cast<ssize_t>(sizeof run))
        return {};
    return run;
}

void stopLauncher(const Launcher& launcher)
{
    ::close(launcher.requests);
    ::close(launcher.answers);
    while (::wait(nullptr) > 0) {}
}

// The file read and checked item by item, as `tarvo check` does, but
// from memory: the number of findings.
std::size_t checkItemByItem(std::string_view bytes)
{
    ItemCursor cursor = cursorOver(bytes);
    FileCheck check = startCheck();
    std::vector<Finding> findings;
    std::size_t count = 0;
    FileItem item;
    FileRecord record;
    while (readNextItem(cursor, item, record) == ItemRead::item) {
        checkItem(check, item, record, findings);
        count += findings.size();
        findings.clear();
    }
    finishCheck(check, findings);
    return count + findings.size();
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--megabytes") options.megabytes = std::atof(argv[i + 1]);
        else if (flag == "--empty-megabytes") options.blankMegabytes = std::atof(argv[i + 1]);
        else if (flag == "--runs") options.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--program") options.program = argv[i + 1];
        else if (flag == "--keep") options.keep = std::string(argv[i + 1]) == "yes";
        else return false;
    }
    return argc % 2 == 1 && options.megabytes > 0;
}

void report(const char* what, double megabytes, double seconds)
{
    std::printf("%-34s %8.3f s  %8.1f MB/s\n", what, seconds, megabytes / seconds);
}

// The first two processors this process may run on, as taskset takes
// them; empty when there are fewer.
std::string twoProcessors()
{
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) != 0) return {};
    std::string list;
    int found = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &usable)) continue;
        list += (found++ ? "," : "") + std::to_string(cpu);
    }
    return found == 2 ? list : std::string();
}

// A file the program is timed on, and the requests to the launcher that
// run `md5sum` and `tarvo check` on it, on all processors and on two.
struct TimedFile {
    const char* what;
    std::string path;
    double megabytes = 0;
    unsigned char md5All = 0, checkAll = 0, md5Two = 0, checkTwo = 0;
};

struct Timing {
    double seconds = 0;
    double md5Seconds = 0;
    long peakKilobytes = 0;
    int status = -1;
    [[nodiscard]] double ratio() const { return seconds / md5Seconds; }
};

// The program and md5sum in turn, `runs` times: the medians of both, so
// that their ratio holds whatever else the machine is doing.
Timing sideBySide(const Launcher& launcher, int runs, unsigned char md5, unsigned char program)
{
    Timing timing;
    std::vector<double> programTimes, md5Times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        (void)launch(launcher, md5);
        md5Times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        const ProgramRun run = launch(launcher, program);
        programTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        timing.peakKilobytes = std::max(timing.peakKilobytes, run.peakKilobytes);
        timing.status = run.status;
    }
    std::sort(programTimes.begin(), programTimes.end());
    std::sort(md5Times.begin(), md5Times.end());
    timing.seconds = programTimes[programTimes.size() / 2];
    timing.md5Seconds = md5Times[md5Times.size() / 2];
    return timing;
}

void targetRow(const char* what, double measured, const char* unit, const char* target)
{
    std::printf("  %-58s %8.2f%-3s %s\n", what, measured, unit, target);
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: check_bench [--megabytes N] [--empty-megabytes N] [--runs N] [--program PATH] [--keep yes]\n");
        return 2;
    }
    char directory[] = "/tmp/check_bench_XXXXXX";
    if (::mkdtemp(directory) == nullptr) {
        std::perror("check_bench: mkdtemp");
        return 1;
    }
    const std::string dir = directory;
    TimedFile files[] = {
        {"the benchmark file", dir + "/benchmark.msg"},
        {"warnings in every record", dir + "/warnings.msg"},
        {"every record saved twice", dir + "/duplicates.msg"},
        {"no finding", dir + "/clean.msg"},
        {"empty lines only, no send line", dir + "/empty-lines.msg"},
    };
    enum : std::size_t { benchmarkFile, warningFile, duplicateFile, cleanFile, blankFile };
    const std::string two = twoProcessors();
    std::vector<Command> commands;
    const auto add = [&commands](Command command) {
        commands.push_back(std::move(command));
        return static_cast<unsigned char>(commands.size() - 1);
    };
    for (TimedFile& file : files) {
        file.md5All = add({"md5sum", file.path});
        file.checkAll = add({options.program, "check", file.path});
        file.md5Two = add({"taskset", "-c", two, "md5sum", file.path});
        file.checkTwo = add({"taskset", "-c", two, options.program, "check", file.path});
    }
    const unsigned char sendPlan = add({options.program, "send", files[benchmarkFile].path, "--dry-run"});
    const unsigned char sendWarnings = add({options.program, "send", files[warningFile].path, "--dry-run"});
    // The program runs with a home of its own: no settings or traffic log
    // of this machine's user change what it does or what it costs.
    const std::string home = dir + "/home";
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
    const Launcher launcher = startLauncher(commands);
    const auto cleanUp = [&files, &dir, &home] {
        for (const TimedFile& file : files) ::unlink(file.path.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);  // whatever the program left in its home
        ::rmdir(dir.c_str());
    };
    if (launcher.requests < 0) {
        std::perror("check_bench: starting the launcher");
        cleanUp();
        return 1;
    }
    const std::string bytes = messageFile(options.megabytes);
    std::string blanks;
    blanks.reserve(static_cast<std::size_t>(options.blankMegabytes * 1e6) + 2);
    while (blanks.size() < static_cast<std::size_t>(options.blankMegabytes * 1e6)) blanks += "\r\n";
    const std::string* contents[] = {&bytes, nullptr, nullptr, nullptr, &blanks};
    const generated::Kind kinds[] = {generated::Kind::benchmark, generated::Kind::worstCase, generated::Kind::duplicates,
                                     generated::Kind::clean, generated::Kind::clean};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const std::string made = contents[i] == nullptr ? messageFile(options.megabytes, kinds[i]) : std::string();
        const std::string& content = contents[i] == nullptr ? made : *contents[i];
        files[i].megabytes = static_cast<double>(content.size()) / 1e6;
        if (!writeFile(files[i].path, content)) {
            std::perror("check_bench: writing a message file");
            stopLauncher(launcher);
            cleanUp();
            return 1;
        }
    }
    const std::string& path = files[benchmarkFile].path;
    const double megabytes = files[benchmarkFile].megabytes;
    std::printf("message file: %.1f MB, median of %d runs\n", megabytes, options.runs);

    std::string copy;
    report("read from the page cache", megabytes, medianOf(options.runs, [&] { readFile(path, copy); }));
    bool uncached = true;
    const double uncachedSeconds = medianOf(options.runs, [&] { uncached = readFileUncached(path); });
    if (uncached) report("read from the disk (O_DIRECT)", megabytes, uncachedSeconds);
    else std::printf("%-34s not possible on this file system\n", "read from the disk (O_DIRECT)");
    std::size_t records = 0;
    report("read into records", megabytes, medianOf(options.runs, [&] { records = readMessageFile(bytes).records.size(); }));
    {
        const MessageFileView file = readMessageFile(bytes);
        std::size_t findings = 0;
        report("rules over the records", megabytes, medianOf(options.runs, [&] { findings = checkMessageFile(file).size(); }));
        std::size_t findingsInPieces = 0;
        report("read and checked item by item", megabytes,
               medianOf(options.runs, [&] { findingsInPieces = checkItemByItem(bytes); }));
        std::printf("records: %zu, findings: %zu (item by item: %zu)\n", records, findings, findingsInPieces);
    }

    // `tarvo check` of each file beside md5sum of it, on all processors
    // and on two.
    std::printf("\n%-34s %9s %9s %7s %9s %7s %9s\n", "tarvo check (MB/s; ratio to md5sum)", "file MB", "all", "ratio",
                "2 cores", "ratio", "peak MB");
    Timing all[std::size(files)];
    Timing onTwo[std::size(files)];
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const TimedFile& file = files[i];
        all[i] = sideBySide(launcher, options.runs, file.md5All, file.checkAll);
        if (!two.empty()) onTwo[i] = sideBySide(launcher, options.runs, file.md5Two, file.checkTwo);
        std::printf("%-34s %9.1f %9.1f %6.2fx %9.1f %6.2fx %9.1f\n", file.what, file.megabytes, file.megabytes / all[i].seconds,
                    all[i].ratio(), two.empty() ? 0.0 : file.megabytes / onTwo[i].seconds, two.empty() ? 0.0 : onTwo[i].ratio(),
                    static_cast<double>(all[i].peakKilobytes) / 1024);
    }
    std::printf("tarvo check exit status on the benchmark file: %d\n", all[benchmarkFile].status);

    // The sender's preparation (reading, the check, the plan of every
    // record) against the check of the same file.
    const auto timeSend = [&](unsigned char request, long& peak) {
        return medianOf(options.runs, [&] { peak = std::max(peak, launch(launcher, request).peakKilobytes); });
    };
    long sendPeak = 0;
    long sendWarningsPeak = 0;
    const double sendSeconds = timeSend(sendPlan, sendPeak);
    const double sendWarningsSeconds = timeSend(sendWarnings, sendWarningsPeak);
    const double checkSeconds = medianOf(options.runs, [&] { (void)launch(launcher, files[benchmarkFile].checkAll); });
    const double checkWarningsSeconds = medianOf(options.runs, [&] { (void)launch(launcher, files[warningFile].checkAll); });
    report("tarvo send FILE --dry-run", megabytes, sendSeconds);
    stopLauncher(launcher);

    const auto megabytesOf = [](long kilobytes) { return static_cast<double>(kilobytes) / 1024; };
    std::printf("\ntargets (times measured side by side in this run)               measured  target\n");
    if (!two.empty()) {
        targetRow("check, no finding / md5sum, 2 cores", onTwo[cleanFile].ratio(), "x", "at most 1.2x");
        targetRow("check, warnings in every record / md5sum, all cores", all[warningFile].ratio(), "x", "at most 1.0x");
        targetRow("check, warnings in every record / md5sum, 2 cores", onTwo[warningFile].ratio(), "x", "at most 1.5x");
    }
    targetRow("check, every record saved twice / benchmark file", all[duplicateFile].seconds / all[benchmarkFile].seconds, "x",
              "at most 1.2x");
    targetRow("check, no send line: peak memory", megabytesOf(all[blankFile].peakKilobytes), "MB",
              "bounded, not the file's size");
    if (!two.empty())
        targetRow("check peak memory, all cores - 2 cores", megabytesOf(all[benchmarkFile].peakKilobytes - onTwo[benchmarkFile].peakKilobytes),
                  "MB", "a small constant per thread");
    targetRow("send --dry-run / check, benchmark file, all cores", sendSeconds / checkSeconds, "x", "at most 2x");
    targetRow("send --dry-run peak memory / file size, benchmark file", megabytesOf(sendPeak) / (megabytes * 1e6 / 1048576), "x",
              "at most 1.5x");
    targetRow("send --dry-run / check, warnings file, all cores", sendWarningsSeconds / checkWarningsSeconds, "x", "at most 2x");
    targetRow("send --dry-run peak memory / file size, warnings file",
              megabytesOf(sendWarningsPeak) / (files[warningFile].megabytes * 1e6 / 1048576), "x", "at most 1.5x");
    if (options.keep) std::printf("message files kept in %s\n", dir.c_str());
    else cleanUp();
    return 0;
}
