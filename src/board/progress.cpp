// The status line: a ticker thread that redraws it once a second with
// plain carriage returns and blanks (no terminal controls), and says a
// slow link once.
#include "board/progress.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "edges/posix_io.h"

namespace {

using Clock = std::chrono::steady_clock;

int secondsSince(Clock::time_point since)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since).count());
}

// Under the mutex: the line written over the one shown.
void drawLocked(ProgressLine& progress)
{
    if (progress.terminal == nullptr || progress.step.empty()) return;
    const std::string text = progressText(progress.step, secondsSince(progress.since), progress.width);
    std::string bytes = "\r" + text;
    if (progress.shown > text.size()) bytes += std::string(progress.shown - text.size(), ' ') + "\r" + text;
    std::fputs(bytes.c_str(), progress.terminal);
    std::fflush(progress.terminal);
    progress.shown = text.size();
}

void clearLocked(ProgressLine& progress)
{
    if (progress.terminal == nullptr || progress.shown == 0) return;
    std::fputs(("\r" + std::string(progress.shown, ' ') + "\r").c_str(), progress.terminal);
    std::fflush(progress.terminal);
    progress.shown = 0;
}

void sayLocked(ProgressLine& progress, std::FILE* out, std::string_view line)
{
    clearLocked(progress);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
    drawLocked(progress);
}

void tickLocked(ProgressLine& progress)
{
    if (!progress.linkWait.empty() && !progress.slowLinkSaid && progress.notices != nullptr &&
        secondsSince(progress.linkSince) >= slowLinkSeconds) {
        progress.slowLinkSaid = true;
        sayLocked(progress, progress.notices, slowLinkText(progress.command, progress.linkWait) + "\n");
    }
    drawLocked(progress);
}

// Until a byte comes on the wake pipe: a tick at each whole second of the
// step.
void runTicker(ProgressLine& progress)
{
    for (;;) {
        int waitMs = 1000;
        {
            const std::lock_guard lock(progress.mutex);
            const auto into = (Clock::now() - progress.since) % std::chrono::seconds(1);
            waitMs = 1000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(into).count());
        }
        pollfd woken{progress.wake[0], POLLIN, 0};
        const int ready = poll(&woken, 1, waitMs);
        if (ready > 0) return;
        const std::lock_guard lock(progress.mutex);
        tickLocked(progress);
    }
}

std::size_t terminalWidth(std::FILE* terminal)
{
    winsize size{};
    if (ioctl(fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
    return 80;
}

}  // namespace

std::string progressText(std::string_view step, int seconds, std::size_t width)
{
    std::string text = std::string(step) + ", " + std::to_string(seconds) + " s";
    if (width > 0 && text.size() > width - 1) text.resize(width - 1);
    return text;
}

std::string slowLinkText(std::string_view command, std::string_view waitingFor)
{
    return std::string(command) + ": the link is not up after " + std::to_string(slowLinkSeconds) + " s: waiting for " +
           std::string(waitingFor);
}

void startProgress(ProgressLine& progress, std::string_view command, std::FILE* err, bool line, bool notices)
{
    progress.command = std::string(command);
    progress.since = Clock::now();
    if (!line && !notices) return;
    if (notices) progress.notices = err;
    if (line && isatty(fileno(err))) {
        progress.terminal = err;
        progress.width = terminalWidth(err);
    }
    if (pipe2(progress.wake, O_CLOEXEC) != 0) {
        progress.terminal = nullptr;
        progress.wake[0] = progress.wake[1] = -1;
        return;
    }
    // The stop signals go to the thread that waits on the board, so that
    // its wait ends at once.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved);
    progress.ticker = std::thread(runTicker, std::ref(progress));
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void setProgressStep(ProgressLine& progress, std::string_view step)
{
    const std::lock_guard lock(progress.mutex);
    progress.step = std::string(step);
    progress.since = Clock::now();
    drawLocked(progress);
}

void setLinkWait(ProgressLine& progress, std::string_view waitingFor)
{
    const std::lock_guard lock(progress.mutex);
    if (progress.linkWait.empty()) progress.linkSince = Clock::now();
    progress.linkWait = std::string(waitingFor);
}

void printDecided(ProgressLine& progress, std::FILE* out, std::string_view line)
{
    const std::lock_guard lock(progress.mutex);
    sayLocked(progress, out, line);
}

ProgressLine::~ProgressLine() { stopProgress(*this); }

void stopProgress(ProgressLine& progress)
{
    if (progress.ticker.joinable()) {
        wakeThroughPipe(progress.wake[1]);
        progress.ticker.join();
    }
    for (int& fd : progress.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    const std::lock_guard lock(progress.mutex);
    clearLocked(progress);
    progress.step.clear();
    progress.terminal = nullptr;
}
