// The terminal edge: raw mode on the given descriptors, the window size,
// the signals, and the ConsoleIo that decodes typed bytes into keys and
// writes the renderer's frames. Signal handlers only set flags and write to
// a self-pipe; the key wait reports them as its status. A terminal whose
// locale is not UTF-8 gets the glyphs its own character set and its
// line-drawing set can show.
#include "edges/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "edges/terminfo.h"
#include "screen/cp437.h"
#include "screen/keys.h"
#include "screen/renderer.h"

namespace {

// How long a partial escape sequence waits for the rest of its bytes.
constexpr int escapeDelayMs = 50;

constexpr int terminationSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr int handledSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH, SIGPIPE, SIGTSTP};
constexpr int signalCount = sizeof handledSignals / sizeof handledSignals[0];

volatile sig_atomic_t terminationSignal = 0;
volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t wakeFd = -1;

// The terminal as the process holds it: its descriptors, the settings and
// signal actions to put back, the wake-up pipe. Process-wide, as raw mode
// and the signal handlers are, so that the end can restore it from anywhere.
struct TerminalDevice {
    bool started = false;
    bool termiosSaved = false;
    bool outputGone = false;
    int inFd = -1, outFd = -1;
    int wakePipe[2] = {-1, -1};
    termios saved{};
    struct sigaction oldActions[signalCount]{};
    GlyphSet glyphs;  // for a terminal that is not UTF-8
    bool ownGlyphs = false;
};

TerminalDevice& device()
{
    static TerminalDevice state;
    return state;
}

// The reading and drawing of one started terminal, owned by the ConsoleIo
// that startTerminal hands back.
struct TerminalIo {
    TerminalView view;
    bool inputEnded = false;
    ScreenModel* lastModel = nullptr;  // redrawn after a resize during a wait
    std::string pending;               // bytes read but not yet decoded
    std::timespec pendingSince{};      // when the partial sequence last grew
    std::string frame;
};

const GlyphSet& deviceGlyphs()
{
    const TerminalDevice& d = device();
    return d.ownGlyphs ? d.glyphs : utf8Glyphs();
}

void onSignal(int sig)
{
    int savedErrno = errno;
    if (sig == SIGWINCH)
        resizePending = 1;
    else
        terminationSignal = sig;
    if (wakeFd >= 0) {
        char byte = 0;
        [[maybe_unused]] ssize_t n = write(wakeFd, &byte, 1);
    }
    errno = savedErrno;
}

long millisecondsSince(const std::timespec& start)
{
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Writes all of `bytes`. A terminal that has gone (EIO, EPIPE and the like)
// is marked so and gets nothing more; the next key read ends the run.
void writeAll(std::string_view bytes)
{
    TerminalDevice& t = device();
    while (!bytes.empty() && !t.outputGone) {
        ssize_t n = write(t.outFd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            if (terminationSignal != 0) return;  // the run is ending; the frame is not needed
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{t.outFd, POLLOUT, 0};
            if (poll(&out, 1, 1000) < 0 && errno == EINTR && terminationSignal != 0) return;
        } else {
            t.outputGone = true;
        }
    }
}

void readWindowSize(TerminalIo& t)
{
    winsize size{};
    bool known = ioctl(device().outFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    t.view.width = known ? size.ws_col : screenCols;
    t.view.height = known ? size.ws_row : screenRows;
    t.view.valid = false;
}

void present(TerminalIo& t, ScreenModel& model)
{
    if (!device().started || device().outputGone) return;
    t.lastModel = &model;
    if (resizePending) {
        resizePending = 0;
        readWindowSize(t);
    }
    t.frame.clear();
    renderFrame(model, t.view, t.frame);
    writeAll(t.frame);
}

void drainWakePipe()
{
    char buffer[64];
    while (read(device().wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

// Acts on what the signal handlers noted: a termination signal is reported,
// a resize redraws the whole screen at the new size.
[[nodiscard]] InputStatus serviceSignals(TerminalIo& t)
{
    if (terminationSignal != 0) return inputSignalled(terminationSignal);
    if (resizePending && t.lastModel) present(t, *t.lastModel);
    return inputOpen;
}

// Decodes the pending bytes into keys; a partial sequence stays pending
// unless nothing more may come for it.
void decodePending(TerminalIo& t, std::deque<Key>& keys, bool moreMayCome)
{
    std::size_t done = 0;
    while (done < t.pending.size()) {
        Decoded d = decodeKey(std::string_view(t.pending).substr(done), moreMayCome);
        if (d.status == DecodeStatus::needMore) break;
        if (d.status == DecodeStatus::key) keys.push_back(d.key);
        done += d.used;
    }
    t.pending.erase(0, done);
}

// While the "too small" notice stands the operator cannot see what a key
// would do: the keys decoded since `before` are dropped, each with the
// bell, so nothing typed blind reaches the screens.
void refuseKeysTypedBlind(const TerminalIo& t, std::deque<Key>& keys, std::size_t before)
{
    if (keys.size() == before || !terminalTooSmall(t.view)) return;
    writeAll(std::string(keys.size() - before, '\a'));
    keys.resize(before);
}

// Reads what the terminal has sent; end of input is noted, not returned.
void readInput(TerminalIo& t)
{
    char buffer[4096];
    ssize_t n = read(device().inFd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        t.inputEnded = true;
        return;
    }
    t.pending.append(buffer, static_cast<std::size_t>(n));
    clock_gettime(CLOCK_MONOTONIC, &t.pendingSince);
}

// How long poll may wait: for ever (or not at all) with nothing pending,
// else until the partial sequence's delay is over.
int pollTimeout(const TerminalIo& t, bool wait)
{
    if (!wait) return 0;
    if (t.pending.empty()) return -1;
    long left = escapeDelayMs - millisecondsSince(t.pendingSince);
    return left > 0 ? static_cast<int>(left) : 0;
}

bool partialExpired(const TerminalIo& t)
{
    return !t.pending.empty() && millisecondsSince(t.pendingSince) >= escapeDelayMs;
}

// A partial sequence is resolved only once its delay is over and a look at
// the terminal finds nothing more: bytes already sent always count.
InputStatus readKeys(TerminalIo& t, std::deque<Key>& keys, bool wait)
{
    const TerminalDevice& d = device();
    if (!d.started || d.outputGone) return inputGone;
    const std::size_t before = keys.size();
    for (;;) {
        if (InputStatus status = serviceSignals(t); status != inputOpen) return status;
        decodePending(t, keys, !t.inputEnded);
        refuseKeysTypedBlind(t, keys, before);
        if (keys.size() > before) return inputOpen;
        if (t.inputEnded) return inputGone;

        pollfd fds[2] = {{d.inFd, POLLIN, 0}, {d.wakePipe[0], POLLIN, 0}};
        int ready = poll(fds, 2, pollTimeout(t, wait));
        if (ready < 0 && errno != EINTR) t.inputEnded = true;
        if (ready > 0 && fds[1].revents != 0) drainWakePipe();
        if (ready > 0 && fds[0].revents != 0) readInput(t);
        if (ready == 0 && partialExpired(t)) {
            decodePending(t, keys, false);
            continue;
        }
        if (!wait && ready <= 0) {
            if (InputStatus status = serviceSignals(t); status != inputOpen) return status;
            return keys.size() > before || !t.inputEnded ? inputOpen : inputGone;
        }
    }
}

void bell()
{
    if (device().started) writeAll("\a");
}

void makeRaw(termios& raw)
{
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;  // reads happen only after poll reports input
    raw.c_cc[VTIME] = 0;
}

// Termination signals interrupt blocking calls (no SA_RESTART) so the run
// can end; a resize restarts them, as other code does not expect EINTR.
// SIGTSTP from outside is ignored: a stopped program would leave the shell
// with a raw terminal. SIGPIPE is ignored so a lost terminal shows as EPIPE.
void installSignalHandlers()
{
    TerminalDevice& t = device();
    for (int i = 0; i < signalCount; ++i) {
        int sig = handledSignals[i];
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        if (sig == SIGPIPE || sig == SIGTSTP) {
            action.sa_handler = SIG_IGN;
        } else {
            action.sa_handler = onSignal;
            action.sa_flags = sig == SIGWINCH ? SA_RESTART : 0;
            for (int other : terminationSignals) sigaddset(&action.sa_mask, other);
        }
        sigaction(sig, &action, &t.oldActions[i]);
    }
}

void restoreSignalHandlers()
{
    TerminalDevice& t = device();
    for (int i = 0; i < signalCount; ++i) sigaction(handledSignals[i], &t.oldActions[i], nullptr);
}

void closeWakePipe()
{
    TerminalDevice& t = device();
    wakeFd = -1;
    for (int& fd : t.wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

bool namesUtf8(std::string_view name)
{
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The locale's character set as its LC_CTYPE names it. The program's own
// locale is put back at once, so that nothing else it does changes. A locale
// that is not installed says nothing of the terminal: then the name in the
// environment decides between UTF-8 and plain ASCII.
std::string localeCodeset()
{
    const char* current = setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    std::string codeset;
    if (setlocale(LC_CTYPE, "") != nullptr) {
        codeset = nl_langinfo(CODESET);
    } else {
        const char* name = nullptr;
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
            if (const char* value = std::getenv(variable); !name && value && *value) name = value;
        codeset = name && namesUtf8(name) ? "UTF-8" : "ANSI_X3.4-1968";
    }
    setlocale(LC_CTYPE, saved.c_str());
    return codeset;
}

TerminalStart fail(TerminalStep step, int error = 0)
{
    closeWakePipe();
    const Result failure = error != 0 ? Result{error} : Result{0, ResultKind::refused};
    return TerminalStart{false, step, failure, {}};
}

}  // namespace

TerminalStart startTerminal(int inFd, int outFd)
{
    TerminalDevice& t = device();
    if (t.started) return fail(TerminalStep::alreadyStarted);
    if (!isatty(inFd)) return fail(TerminalStep::inputNoTerminal);
    if (!isatty(outFd)) return fail(TerminalStep::outputNoTerminal);
    termios saved{};
    if (tcgetattr(inFd, &saved) != 0)
        return fail(TerminalStep::readSettings, errno);
    if (pipe2(t.wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail(TerminalStep::createPipe, errno);

    termios raw = saved;
    makeRaw(raw);
    if (tcsetattr(inFd, TCSANOW, &raw) != 0)
        return fail(TerminalStep::rawMode, errno);
    t.saved = saved;
    t.termiosSaved = true;

    t.inFd = inFd;
    t.outFd = outFd;
    t.started = true;
    t.outputGone = false;
    t.ownGlyphs = false;
    auto io = std::make_shared<TerminalIo>();
    if (std::optional<TerminalCharset> charset = localeCharset(std::getenv("TERM"))) {
        t.glyphs = glyphsFor(*charset);
        t.ownGlyphs = true;
        io->view.glyphs = &t.glyphs;
    }
    terminationSignal = 0;
    resizePending = 0;
    wakeFd = t.wakePipe[1];
    installSignalHandlers();
    readWindowSize(*io);

    writeAll(terminalEnterSequence(deviceGlyphs()));
    return TerminalStart{true, TerminalStep::none, {},
                         ConsoleIo{[io](std::deque<Key>& keys, bool wait) { return readKeys(*io, keys, wait); },
                                   [io](ScreenModel& model) { present(*io, model); }, bell, systemClock}};
}

void restoreTerminal()
{
    TerminalDevice& t = device();
    if (!t.started) return;
    t.started = false;  // first, so nothing below can come back here
    if (!t.outputGone) writeAll(terminalLeaveSequence(deviceGlyphs()));
    if (t.termiosSaved) {
        while (tcsetattr(t.inFd, TCSANOW, &t.saved) != 0 && errno == EINTR) {
        }
        t.termiosSaved = false;
    }
    restoreSignalHandlers();
    closeWakePipe();
}

std::timespec systemClock()
{
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

std::array<int, 256> codesetBytes(const std::string& codeset)
{
    std::array<int, 256> bytes;
    bytes.fill(-1);
    iconv_t convert = iconv_open(codeset.c_str(), "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) return bytes;
    for (int ch = 0; ch < 256; ++ch) {
        std::string glyph = cp437Utf8(static_cast<uint8_t>(ch));
        char out[8];
        char* in = glyph.data();
        char* to = out;
        std::size_t inLeft = glyph.size(), outLeft = sizeof out;
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        if (iconv(convert, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
            to - out == 1)
            bytes[ch] = static_cast<unsigned char>(out[0]);
    }
    iconv_close(convert);
    return bytes;
}

std::optional<TerminalCharset> localeCharset(const char* termName)
{
    const std::string codeset = localeCodeset();
    if (namesUtf8(codeset)) return std::nullopt;
    TerminalCharset charset;
    charset.localeByte = codesetBytes(codeset);
    if (termName) {
        if (std::optional<LineDrawingStrings> entry = readTerminfoEntry(termName, terminfoFolders())) {
            charset.acsc = entry->acsc;
            charset.enterLineDrawing = entry->smacs;
            charset.leaveLineDrawing = entry->rmacs;
            charset.enableLineDrawing = entry->enacs;
        }
    }
    return charset;
}
