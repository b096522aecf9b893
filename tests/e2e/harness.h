// End-to-end harness: runs a program on a pseudo-terminal and reads its
// screen cell by cell through a terminal emulator, as an operator sees it.
//
//   e2e::Session s;                       // a fresh, empty working directory
//   s.writeFile("msgs.txt", "old\r\n");   // optional: prepare files first
//   ASSERT_TRUE(s.start());               // build/tarvo on a 25x80 terminal
//   ASSERT_TRUE(s.waitForText("Press any key")) << s.screenDump();
//   s.type("x");                          // raw bytes, as the keyboard sends them
//   s.type(e2e::keys::esc);
//   EXPECT_EQ(s.waitForExit(), e2e::exitedWith(0)) << s.screenDump();
//   EXPECT_EQ(s.rowText(12).substr(21, 5), "Tarvo");
//   EXPECT_EQ(s.fileBytes("msgs.txt"), "old\r\n...");
//
// Starting: `start(options)` forks the program (TARVO_BINARY unless
// `options.program` says otherwise) on a pty of options.rows x options.cols,
// with its working directory set to `directory()`, TERM=options.term
// (xterm-256color), LANG=options.locale (C.UTF-8) and the extra variables of
// options.env on top of the test's own environment (so a sanitizer's options
// still reach it). The emulator takes UTF-8 only when the locale is a UTF-8
// one, else single bytes with the VT100 line-drawing set. `resize` changes
// the pty size later; the kernel then sends the program SIGWINCH.
//
// Typing: `type` sends bytes as they are; the bytes of one call arrive
// together, as from a fast typist. `keys::` holds what a terminal sends for
// the special keys. Type a lone ESC in a call of its own and wait for its
// effect before the next key: ESC followed at once by more bytes is read as
// the start of a key sequence.
//
// Waiting: every wait reads the program's output into the emulator until its
// condition holds or its deadline passes, and returns whether it held. There
// are no fixed sleeps: `waitUntilSettled` waits for a stretch of silence,
// bounded by an overall limit. The emulator answers no queries. Output goes
// into the emulator only while a wait (or `type`) runs, so the screen read
// after a wait is exactly what had arrived by then.
//
// Reading: rows and columns are counted from 1. `rowText` gives a row's
// glyphs as UTF-8, `rowBytes` as code page 437 bytes (the program's own
// character codes), `cell` one cell with its colours and flags, `cursor` the
// position and visibility. `screenDump` gives all rows with row numbers and
// the cursor, for failure messages. `bytesReceived` counts every byte the
// program wrote; `markBytes`/`bytesSinceMark` measure one stretch.
//
// Ending: `waitForExit` gives how the program ended (exit code or signal).
// The destructor kills a program still running and removes the directory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

using Millis = std::chrono::milliseconds;
inline constexpr Millis defaultDeadline{10000};
inline constexpr Millis defaultQuiet{200};

// The bytes a terminal sends for the keys (normal cursor-key mode).
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view esc = "\x1b";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view tab = "\t";
inline constexpr std::string_view shiftTab = "\x1b[Z";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H";
inline constexpr std::string_view end = "\x1b[F";
inline constexpr std::string_view ins = "\x1b[2~";
inline constexpr std::string_view del = "\x1b[3~";
inline constexpr std::string_view pgUp = "\x1b[5~";
inline constexpr std::string_view pgDn = "\x1b[6~";
inline constexpr std::string_view ctrlLeft = "\x1b[1;5D";
inline constexpr std::string_view ctrlRight = "\x1b[1;5C";
inline constexpr std::string_view ctrlHome = "\x1b[1;5H";
inline constexpr std::string_view ctrlEnd = "\x1b[1;5F";
inline constexpr std::string_view ctrlPgUp = "\x1b[5;5~";
inline constexpr std::string_view ctrlPgDn = "\x1b[6;5~";
// F1 to F12.
std::string f(int n);
// Ctrl and a letter (either case) or one of @[\]^_: the control character.
std::string ctrl(char letter);
}  // namespace keys

// How the program ended. `finished` is false when the wait ran out.
struct ExitStatus {
    bool finished = false;
    int code = -1;    // exit code, when it exited
    int signal = 0;   // the signal that killed it, or 0
    bool operator==(const ExitStatus&) const = default;
};
ExitStatus exitedWith(int code);
ExitStatus killedBy(int signal);
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct ScreenCell {
    std::string glyph;        // UTF-8; a blank for an empty cell
    char32_t codePoint = ' ';
    int ch = ' ';             // code page 437 code of the glyph, -1 if it has none
    int fgIndex = -1;         // palette index, -1 for the default colour or a direct RGB one
    int bgIndex = -1;
    Rgb fg, bg;               // the colours as the emulator resolves them (before reverse)
    bool reverse = false;
    bool blink = false;
    bool bold = false;
    bool underline = false;
};

struct CursorState {
    int row = 1;
    int col = 1;
    bool visible = true;
};

struct SessionOptions {
    std::string program = TARVO_BINARY;
    std::vector<std::string> args;                            // after argv[0]
    std::vector<std::pair<std::string, std::string>> env;     // extra variables
    int rows = 25;
    int cols = 80;
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";
};

struct Session {
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The working directory and its files (names relative to it).
    const std::string& directory() const { return dir_; }
    // Where XDG_STATE_HOME (state/) and XDG_CONFIG_HOME (config/) lead
    // unless options.env names them: the station's log and kept answers.
    const std::string& homeDirectory() const { return home_; }
    bool writeFile(const std::string& name, std::string_view bytes) const;
    std::optional<std::string> fileBytes(const std::string& name) const;
    std::vector<std::string> fileNames() const;  // sorted

    [[nodiscard]] bool start(const SessionOptions& options = {});
    pid_t pid() const { return pid_; }

    // Sends bytes as typed, reading output meanwhile so neither side blocks.
    void type(std::string_view bytes);
    void resize(int rows, int cols);

    // The text anywhere on the screen, or anywhere in one row (UTF-8).
    [[nodiscard]] bool waitForText(std::string_view text, Millis deadline = defaultDeadline);
    [[nodiscard]] bool waitForRow(int row, std::string_view text, Millis deadline = defaultDeadline);
    // Waits until nothing arrives for `quiet`, at most `limit` in all.
    [[nodiscard]] bool waitUntilSettled(Millis quiet = defaultQuiet, Millis limit = defaultDeadline);
    // Waits until `condition(*this)` holds; checked after each read.
    template <typename Condition>
    [[nodiscard]] bool waitFor(Condition condition, Millis deadline = defaultDeadline)
    {
        auto until = std::chrono::steady_clock::now() + deadline;
        while (!condition(*this)) {
            if (!pumpUntil(until)) return condition(*this);
        }
        return true;
    }
    // Reads the rest of the output and reaps the program.
    ExitStatus waitForExit(Millis deadline = defaultDeadline);
    bool exited() const { return status_.finished; }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    std::string rowText(int row) const;
    std::string rowBytes(int row) const;
    // Columns from..to (inclusive) of a row as UTF-8.
    std::string cellsText(int row, int from, int to) const;
    ScreenCell cell(int row, int col) const;
    CursorState cursor() const;
    int bells() const { return bells_; }
    std::string screenDump() const;

    // Every byte the program wrote so far, as it came (for scans of the
    // raw output).
    const std::string& rawOutput() const { return raw_; }
    // Sends bytes without reading the program's output meanwhile, as a
    // terminal that has stopped reading; gives how many the pty took.
    std::size_t sendWithoutReading(std::string_view bytes);

    std::size_t bytesReceived() const { return received_; }
    void markBytes() { mark_ = received_; }
    std::size_t bytesSinceMark() const { return received_ - mark_; }

    // Emulator callbacks; not for tests.
    void noteCursorVisible(bool visible) { cursorVisible_ = visible; }
    void noteBell() { ++bells_; }

private:
    // Reads what is there, waiting until `until` for something to arrive.
    // False when the deadline passed or the output has ended.
    bool pumpUntil(std::chrono::steady_clock::time_point until);
    bool readAvailable();
    void reap(bool block);
    void feed(const char* bytes, std::size_t length);

    std::string dir_;
    std::string home_;
    pid_t pid_ = -1;
    int master_ = -1;
    int pidFd_ = -1;
    bool outputEnded_ = false;
    ExitStatus status_;
    void* vt_ = nullptr;  // VTerm*, kept out of this header
    int rows_ = 25, cols_ = 80;
    bool cursorVisible_ = true;
    int bells_ = 0;
    std::size_t received_ = 0;
    std::size_t mark_ = 0;
    std::string raw_;
};

}  // namespace e2e
