// The end-to-end harness: a program on a pseudo-terminal, its output fed
// into a libvterm screen, and the waits and readers the tests use.
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

#include "screen/cp437.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

VTerm* term(void* vt) { return static_cast<VTerm*>(vt); }

// Milliseconds left until `until`, rounded up so a wait never ends early.
int millisLeft(Clock::time_point until)
{
    auto left = std::chrono::ceil<Millis>(until - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

// Every glyph of code page 437, control pictures included, back to its
// code; the blank is 0x20 rather than 0x00.
int cp437Code(char32_t cp)
{
    static const auto map = [] {
        std::unordered_map<char32_t, uint8_t> m;
        for (int i = 32; i < 256 + 32; ++i) {
            auto code = static_cast<uint8_t>(i % 256);
            m.emplace(cp437CodePoint(code), code);
        }
        return m;
    }();
    auto it = map.find(cp);
    return it == map.end() ? -1 : it->second;
}

int onSetTermProp(VTermProp prop, VTermValue* value, void* user)
{
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Session*>(user)->noteCursorVisible(value->boolean != 0);
    return 1;
}

int onBell(void* user)
{
    static_cast<Session*>(user)->noteBell();
    return 1;
}

// The emulator's answers to queries go nowhere: the harness types only what
// a test asks for.
void discardOutput(const char*, std::size_t, void*) {}

const VTermScreenCallbacks screenCallbacks = {
    nullptr, nullptr, nullptr, onSetTermProp, onBell, nullptr, nullptr, nullptr,
};

bool replacedVariable(std::string_view entry, const std::vector<std::pair<std::string, std::string>>& extra)
{
    auto eq = entry.find('=');
    std::string_view name = entry.substr(0, eq);
    if (name == "TERM" || name == "LANG" || name == "LINES" || name == "COLUMNS" || name.starts_with("LC_"))
        return true;
    return std::any_of(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == name; });
}

// The station's settings and state live in `home` unless the test names
// them: never the user's own, and never shared by two sessions.
std::vector<std::string> childEnvironment(const SessionOptions& options, const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!replacedVariable(*e, options.env) && !std::string_view(*e).starts_with("XDG_STATE_HOME=") &&
            !std::string_view(*e).starts_with("XDG_CONFIG_HOME="))
            env.emplace_back(*e);
    env.push_back("TERM=" + options.term);
    env.push_back("LANG=" + options.locale);
    for (const char* name : {"XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        if (std::none_of(options.env.begin(), options.env.end(), [&](const auto& kv) { return kv.first == name; }))
            env.push_back(std::string(name) + "=" + home + (name[4] == 'S' ? "/state" : "/config"));
    for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const char* dir, char** argv, char** envp, int errorFd)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD}) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(dir) == 0) execve(argv[0], argv, envp);
    int err = errno;
    ssize_t ignored = write(errorFd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

ExitStatus statusFrom(int raw)
{
    if (WIFSIGNALED(raw)) return killedBy(WTERMSIG(raw));
    return exitedWith(WEXITSTATUS(raw));
}

}  // namespace

namespace keys {

std::string f(int n)
{
    static const char* const sequences[] = {
        "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~",
        "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~",
    };
    if (n < 1 || n > 12) return {};
    return sequences[n - 1];
}

std::string ctrl(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return std::string(1, static_cast<char>(letter & 0x1F));
}

}  // namespace keys

ExitStatus exitedWith(int code) { return ExitStatus{true, code, 0}; }
ExitStatus killedBy(int signal) { return ExitStatus{true, -1, signal}; }

std::ostream& operator<<(std::ostream& out, const ExitStatus& status)
{
    if (!status.finished) return out << "still running";
    if (status.signal != 0) return out << "killed by signal " << status.signal << " (" << strsignal(status.signal) << ")";
    return out << "exit status " << status.code;
}

Session::Session()
{
    std::string base = (std::filesystem::temp_directory_path() / "tarvo-e2e-XXXXXX").string();
    if (mkdtemp(base.data()) != nullptr) dir_ = base;
    std::string home = (std::filesystem::temp_directory_path() / "tarvo-e2e-home-XXXXXX").string();
    if (mkdtemp(home.data()) != nullptr) home_ = home;
}

Session::~Session()
{
    if (pid_ > 0 && !status_.finished) {
        // The program leads its own process group: end it with whatever it started.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (pidFd_ >= 0) close(pidFd_);
    if (master_ >= 0) close(master_);
    if (vt_) vterm_free(term(vt_));
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

bool Session::writeFile(const std::string& name, std::string_view bytes) const
{
    std::ofstream out(std::filesystem::path(dir_) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<std::string> Session::fileBytes(const std::string& name) const
{
    std::ifstream in(std::filesystem::path(dir_) / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Session::fileNames() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool Session::start(const SessionOptions& options)
{
    if (dir_.empty() || pid_ > 0) return false;
    rows_ = options.rows;
    cols_ = options.cols;
    VTerm* vt = vterm_new(rows_, cols_);
    vt_ = vt;
    const bool utf8 = options.locale.find("UTF-8") != std::string::npos || options.locale.find("utf8") != std::string::npos;
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    vterm_output_set_callback(vt, discardOutput, nullptr);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &screenCallbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);

    std::vector<std::string> argv{options.program};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env = childEnvironment(options, home_);
    std::vector<char*> argvPtrs = pointers(argv);
    std::vector<char*> envPtrs = pointers(env);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) return false;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) execChild(dir_.c_str(), argvPtrs.data(), envPtrs.data(), errorPipe[1]);
    close(errorPipe[1]);
    if (pid_ < 0) {
        close(errorPipe[0]);
        return false;
    }
    // The pipe closes unread when exec succeeds.
    int execError = 0;
    ssize_t got;
    do got = read(errorPipe[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidFd_ >= 0) fcntl(pidFd_, F_SETFD, FD_CLOEXEC);
    if (got > 0) {
        reap(true);
        return false;
    }
    return true;
}

void Session::feed(const char* bytes, std::size_t length)
{
    received_ += length;
    raw_.append(bytes, length);
    vterm_input_write(term(vt_), bytes, length);
}

// Reads until the pty has nothing more for now. False once the output has
// ended (the program and everything holding its terminal are gone).
bool Session::readAvailable()
{
    char buffer[8192];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            feed(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        outputEnded_ = true;  // EIO (or end of file) after the last close of the terminal
        vterm_screen_flush_damage(vterm_obtain_screen(term(vt_)));
        return false;
    }
}

bool Session::pumpUntil(Clock::time_point until)
{
    if (master_ < 0 || outputEnded_) return false;
    pollfd fd{master_, POLLIN, 0};
    int ready;
    do ready = poll(&fd, 1, millisLeft(until));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    std::size_t before = received_;
    readAvailable();
    return received_ != before || !outputEnded_;
}

void Session::reap(bool block)
{
    if (pid_ <= 0 || status_.finished) return;
    int raw = 0;
    pid_t got;
    do got = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == pid_) status_ = statusFrom(raw);
}

void Session::type(std::string_view bytes)
{
    if (master_ < 0) return;
    auto until = Clock::now() + defaultDeadline;
    while (!bytes.empty() && !outputEnded_) {
        pollfd fd{master_, POLLIN | POLLOUT, 0};
        int ready = poll(&fd, 1, millisLeft(until));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        if (fd.revents & (POLLIN | POLLHUP | POLLERR)) readAvailable();
        if (!(fd.revents & POLLOUT)) continue;
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
}

std::size_t Session::sendWithoutReading(std::string_view bytes)
{
    std::size_t sent = 0;
    while (master_ >= 0 && sent < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    return sent;
}

void Session::resize(int rows, int cols)
{
    if (master_ < 0) return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // The kernel sends SIGWINCH to the terminal's foreground process group.
    ioctl(master_, TIOCSWINSZ, &size);
    vterm_set_size(term(vt_), rows, cols);
    rows_ = rows;
    cols_ = cols;
}

bool Session::waitForText(std::string_view text, Millis deadline)
{
    return waitFor([text](const Session& s) {
        for (int r = 1; r <= s.rows(); ++r)
            if (s.rowText(r).find(text) != std::string::npos) return true;
        return false;
    }, deadline);
}

bool Session::waitForRow(int row, std::string_view text, Millis deadline)
{
    return waitFor([row, text](const Session& s) { return s.rowText(row).find(text) != std::string::npos; },
                   deadline);
}

bool Session::waitUntilSettled(Millis quiet, Millis limit)
{
    if (master_ < 0) return false;
    auto until = Clock::now() + limit;
    auto lastOutput = Clock::now();
    for (;;) {
        if (outputEnded_) return true;  // nothing more can arrive
        auto quietEnd = lastOutput + quiet;
        auto now = Clock::now();
        if (now >= quietEnd) return true;
        if (now >= until) return false;
        std::size_t before = received_;
        pumpUntil(std::min(quietEnd, until));
        if (received_ != before) lastOutput = Clock::now();
    }
}

ExitStatus Session::waitForExit(Millis deadline)
{
    if (pid_ <= 0) return status_;
    auto until = Clock::now() + deadline;
    while (!status_.finished) {
        pollfd fds[2] = {{outputEnded_ ? -1 : master_, POLLIN, 0}, {pidFd_, POLLIN, 0}};
        // Without a pidfd the child is looked for at short intervals.
        int timeout = millisLeft(until);
        if (pidFd_ < 0) timeout = std::min(timeout, 20);
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents) readAvailable();
        reap(false);
        if (!status_.finished && Clock::now() >= until) break;
    }
    // The last bytes the program wrote may still wait in the pty.
    if (status_.finished && !outputEnded_) readAvailable();
    return status_;
}

std::string Session::rowText(int row) const
{
    std::string text;
    for (int c = 1; c <= cols_; ++c) text += cell(row, c).glyph;
    return text;
}

std::string Session::rowBytes(int row) const
{
    std::string bytes;
    for (int c = 1; c <= cols_; ++c) {
        int ch = cell(row, c).ch;
        bytes += static_cast<char>(ch < 0 ? '?' : ch);
    }
    return bytes;
}

std::string Session::cellsText(int row, int from, int to) const
{
    std::string text;
    for (int c = from; c <= to; ++c) text += cell(row, c).glyph;
    return text;
}

ScreenCell Session::cell(int row, int col) const
{
    ScreenCell out;
    if (!vt_ || row < 1 || row > rows_ || col < 1 || col > cols_) return out;
    const VTermScreen* screen = vterm_obtain_screen(term(vt_));
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &c);
    if (c.chars[0] != 0) {
        out.codePoint = c.chars[0];
        out.glyph.clear();
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) out.glyph += utf8Encode(c.chars[i]);
        out.ch = c.chars[1] == 0 ? cp437Code(c.chars[0]) : -1;
    } else {
        out.glyph = " ";
    }
    out.fgIndex = VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? c.fg.indexed.idx : -1;
    out.bgIndex = VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? c.bg.indexed.idx : -1;
    VTermColor fg = c.fg, bg = c.bg;
    vterm_screen_convert_color_to_rgb(screen, &fg);
    vterm_screen_convert_color_to_rgb(screen, &bg);
    out.fg = Rgb{fg.rgb.red, fg.rgb.green, fg.rgb.blue};
    out.bg = Rgb{bg.rgb.red, bg.rgb.green, bg.rgb.blue};
    out.reverse = c.attrs.reverse;
    out.blink = c.attrs.blink;
    out.bold = c.attrs.bold;
    out.underline = c.attrs.underline != 0;
    return out;
}

CursorState Session::cursor() const
{
    CursorState out;
    if (!vt_) return out;
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(term(vt_)), &pos);
    out.row = pos.row + 1;
    out.col = pos.col + 1;
    out.visible = cursorVisible_;
    return out;
}

std::string Session::screenDump() const
{
    std::ostringstream out;
    CursorState c = cursor();
    out << "\n   +" << std::string(static_cast<std::size_t>(cols_), '-') << "+  cursor " << c.row << "," << c.col
        << (c.visible ? " shown" : " hidden") << "; " << status_ << "\n";
    for (int r = 1; r <= rows_; ++r) {
        char label[16];
        std::snprintf(label, sizeof label, "%2d |", r);
        out << label << rowText(r) << "|\n";
    }
    out << "   +" << std::string(static_cast<std::size_t>(cols_), '-') << "+\n";
    return out.str();
}

}  // namespace e2e
