// The message file check benchmark: writes a message file of about 100 MB
// (records as the program saves them, with varied addressees and texts and
// a fault in one record of fifty), then prints how fast it is read from
// the page cache and from the disk itself, read into records, checked, and
// checked by the built program (`tarvo check FILE`, its output thrown
// away), each in MB/s, the median of a few runs, and the program's peak
// resident memory.
//
//   check_bench [--megabytes N] [--empty-megabytes N] [--runs N] [--program PATH] [--keep yes]
//
// Then the sender's preparation (`tarvo send FILE --dry-run`) against the
// check, in time and peak memory, and `tarvo check` of a file of empty
// lines only (12 MB unless --empty-megabytes), each line a warning.
//
// --keep yes leaves the message file in /tmp and names it, for a profiler.
//
// It reports and never judges: it exits 0 unless it cannot run at all.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

const char* const names[] = {"MARY SAMPLE", "JOHN DOE", "ANN LEE", "BOB SMITH", "SUE JONES", "TOM BROWN"};
const char* const streets[] = {"12 ELM STREET", "1 MAIN ST", "225 OAK ROAD", "9 PINE AVENUE"};
const char* const towns[] = {"CENTERVILLE OH 45000", "ANYTOWN MI 48001", "ST LOUIS MO 63101", "NEWINGTON CT 06111"};
const char* const words[] = {"HAPPY", "BIRTHDAY", "X", "ALL", "THE", "BEST", "FROM", "WHOLE", "FAMILY", "LOVE",
                             "SEE", "YOU", "SOON", "ARRIVED", "SAFELY", "73"};

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// One record in the program's layout; every fiftieth has a wrong check.
std::string record(unsigned n, unsigned& seed)
{
    const auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    std::vector<std::string> text(1 + next(3));
    int groups = 0;
    for (std::string& line : text) {
        const unsigned count = 3 + next(8);
        for (unsigned i = 0; i < count; ++i) line += std::string(i ? " " : "") + words[next(std::size(words))];
        groups += static_cast<int>(count);
        line = padded(line, 78);
    }
    const int check = n % 50 == 0 ? groups + 1 : groups;
    std::string r = "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n" + std::to_string(n % 999 + 1) + " R N0CALL  " +
                    std::to_string(check) + " ANYTOWN OH 0905z/920314\r\n";
    r += std::string(names[next(std::size(names))]) + " " + std::to_string(n) + " \r\n";
    r += std::string(streets[next(std::size(streets))]) + " \r\n" + towns[next(std::size(towns))] + " \r\n513 555 0100 \r\n";
    for (const std::string& line : text) r += line + "\r\n";
    return r + "BOB \r\n/EX\r\n";
}

std::string messageFile(double megabytes)
{
    const auto size = static_cast<std::size_t>(megabytes * 1e6);
    std::string bytes;
    bytes.reserve(size + 1024);
    unsigned seed = 1;
    for (unsigned n = 1; bytes.size() < size; ++n) bytes += record(n, seed);
    return bytes + "B\r\n";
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
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: check_bench [--megabytes N] [--empty-megabytes N] [--runs N] [--program PATH] [--keep yes]\n");
        return 2;
    }
    char path[] = "/tmp/check_bench_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        std::perror("check_bench: mkstemp");
        return 1;
    }
    char blankPath[] = "/tmp/check_bench_blank_XXXXXX";
    const int blankFd = ::mkstemp(blankPath);
    if (blankFd < 0) {
        std::perror("check_bench: mkstemp");
        ::unlink(path);
        return 1;
    }
    enum : unsigned char { checkFile, sendPlan, checkBlanks };
    const Launcher launcher = startLauncher({{options.program, "check", path},
                                             {options.program, "send", path, "--dry-run"},
                                             {options.program, "check", blankPath}});
    if (launcher.requests < 0) {
        std::perror("check_bench: starting the launcher");
        ::unlink(path);
        return 1;
    }
    const std::string bytes = messageFile(options.megabytes);
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) {
        std::perror("check_bench: writing the message file");
        ::unlink(path);
        return 1;
    }
    const double megabytes = static_cast<double>(bytes.size()) / 1e6;
    std::printf("message file: %.1f MB, median of %d runs\n", megabytes, options.runs);

    std::string copy;
    report("read from the page cache", megabytes, medianOf(options.runs, [&] { readFile(path, copy); }));
    bool uncached = true;
    const double uncachedSeconds = medianOf(options.runs, [&] { uncached = readFileUncached(path); });
    if (uncached) report("read from the disk (O_DIRECT)", megabytes, uncachedSeconds);
    else std::printf("%-34s not possible on this file system\n", "read from the disk (O_DIRECT)");
    std::size_t records = 0;
    report("read into records", megabytes, medianOf(options.runs, [&] { records = readMessageFile(bytes).records.size(); }));
    const MessageFileView file = readMessageFile(bytes);
    std::size_t findings = 0;
    report("rules over the records", megabytes, medianOf(options.runs, [&] { findings = checkMessageFile(file).size(); }));
    std::size_t findingsInPieces = 0;
    report("read and checked item by item", megabytes, medianOf(options.runs, [&] { findingsInPieces = checkItemByItem(bytes); }));
    ProgramRun run;
    long peakKilobytes = 0;
    const double checkSeconds = medianOf(options.runs, [&] {
        run = launch(launcher, checkFile);
        peakKilobytes = std::max(peakKilobytes, run.peakKilobytes);
    });
    report("tarvo check FILE (whole program)", megabytes, checkSeconds);
    std::printf("%-34s %8.1f MB\n", "tarvo check FILE peak memory (RSS)", static_cast<double>(peakKilobytes) / 1024);
    std::printf("records: %zu, findings: %zu (item by item: %zu), tarvo check exit status: %d\n", records, findings,
                findingsInPieces, run.status);

    // The sender's preparation (reading, the check, the plan of every
    // record) against the check of the same file: a linear plan stays a
    // few times the check, whatever the number of records.
    long sendPeak = 0;
    const double sendSeconds = medianOf(options.runs, [&] {
        const ProgramRun planned = launch(launcher, sendPlan);
        sendPeak = std::max(sendPeak, planned.peakKilobytes);
    });
    report("tarvo send FILE --dry-run", megabytes, sendSeconds);
    std::printf("%-34s %8.1f MB\n", "tarvo send --dry-run peak memory", static_cast<double>(sendPeak) / 1024);
    std::printf("%-34s %8.1f times the check\n", "tarvo send --dry-run time", sendSeconds / checkSeconds);

    // A file of empty lines only, each a warning: the findings of a run of
    // lines are one, so memory does not grow with them.
    std::string blankFile;
    const auto emptyLines = static_cast<std::size_t>(options.blankMegabytes * 1e6 / 2);
    blankFile.reserve(2 * emptyLines);
    for (std::size_t i = 0; i < emptyLines; ++i) blankFile += "\r\n";
    const bool blanksWritten = ::write(blankFd, blankFile.data(), blankFile.size()) == static_cast<ssize_t>(blankFile.size());
    ::close(blankFd);
    if (blanksWritten) {
        long blankPeak = 0;
        const double blankSeconds = medianOf(options.runs, [&] {
            const ProgramRun checked = launch(launcher, checkBlanks);
            blankPeak = std::max(blankPeak, checked.peakKilobytes);
        });
        const double blankMegabytes = static_cast<double>(blankFile.size()) / 1e6;
        std::printf("file of empty lines: %.1f MB\n", blankMegabytes);
        report("tarvo check EMPTY-LINES", blankMegabytes, blankSeconds);
        std::printf("%-34s %8.1f MB\n", "tarvo check EMPTY-LINES peak memory", static_cast<double>(blankPeak) / 1024);
    }
    stopLauncher(launcher);
    ::unlink(blankPath);
    if (options.keep) std::printf("message file kept: %s\n", path);
    else ::unlink(path);
    return 0;
}
