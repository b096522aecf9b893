// Tests of the terminal edge on a pseudo-terminal made here: raw mode and
// its restoring, keys arriving through the console, the escape delay, and
// the ends of a run (end of input, a termination signal).
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "console/console.h"
#include "console/fatal.h"
#include "edges/sound.h"
#include "edges/terminal.h"

namespace {

using testing::ExitedWithCode;

// A pseudo-terminal whose far end a thread keeps reading, so that frames
// written by the program never fill it up.
struct Pty {
    Run run;
    int master = -1, slave = -1;
    std::thread drain;
    std::mutex mutex;
    std::string output;

    Pty()
    {
        winsize size{25, 80, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty failed";
        useRecordingSound(run.sound);
    }
    ~Pty()
    {
        restoreTerminal();
        if (slave >= 0) close(slave);
        if (drain.joinable()) drain.join();  // the read fails once the slave is closed
        if (master >= 0) close(master);
    }
    void drainOutput()
    {
        drain = std::thread([this] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(master, buffer, sizeof buffer)) > 0) {
                std::lock_guard lock(mutex);
                output.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    void start()
    {
        TerminalStart terminal = startTerminal(slave, slave);
        ASSERT_TRUE(terminal.started) << terminalStartProblem(terminal);
        installConsoleIo(run, std::move(terminal.io));
    }
    void send(std::string_view bytes) const
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits, with a generous deadline, until the program's end has input.
    bool inputArrived() const
    {
        pollfd in{slave, POLLIN, 0};
        return poll(&in, 1, 10000) == 1;
    }
    bool outputContains(std::string_view text)
    {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (output.find(text) != std::string::npos) return true;
            }
            pollfd none{-1, 0, 0};
            poll(&none, 0, 10);
        }
        return false;
    }
};

termios settingsOf(int fd)
{
    termios t{};
    tcgetattr(fd, &t);
    return t;
}

TEST(Terminal, RawModeIsSetAndRestored)
{
    Pty pty;
    pty.drainOutput();
    const termios before = settingsOf(pty.slave);
    pty.start();
    const termios raw = settingsOf(pty.slave);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);

    restoreTerminal();
    restoreTerminal();  // a second call changes nothing
    const termios after = settingsOf(pty.slave);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);

    // And it starts again after a restore.
    pty.start();
    EXPECT_EQ(settingsOf(pty.slave).c_lflag & ICANON, 0u);
}

TEST(Terminal, RefusesDescriptorsThatAreNoTerminal)
{
    Pty pty;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const termios before = settingsOf(pty.slave);
    TerminalStart input = startTerminal(fds[0], pty.slave);
    EXPECT_FALSE(input.started);
    EXPECT_EQ(terminalStartProblem(input), "standard input is not a terminal");
    TerminalStart output = startTerminal(pty.slave, fds[1]);
    EXPECT_FALSE(output.started);
    EXPECT_EQ(terminalStartProblem(output), "standard output is not a terminal");
    EXPECT_EQ(settingsOf(pty.slave).c_lflag, before.c_lflag);
    close(fds[0]);
    close(fds[1]);
}

TEST(Terminal, ControlKeysArriveAsKeys)
{
    Pty pty;
    pty.drainOutput();
    pty.start();
    // Ctrl-C, Ctrl-\, Ctrl-Q, Ctrl-S, Ctrl-V, Ctrl-Z, Ctrl-O, CR, Del.
    pty.send("\x03\x1c\x11\x13\x16\x1a\x0f\r\x7f");
    for (uint8_t code : {3, 28, 17, 19, 22, 26, 15, 13, 8}) EXPECT_EQ(waitKey(pty.run), charKey(code));
}

TEST(Terminal, LoneEscapeIsEscapeOnceTheDelayIsOver)
{
    Pty pty;
    pty.drainOutput();
    pty.start();
    pty.send("\x1b");
    EXPECT_EQ(waitKey(pty.run), charKey(27));
    pty.send("\x1b\x1b[B");
    EXPECT_EQ(waitKey(pty.run), charKey(27));
    EXPECT_EQ(waitKey(pty.run), extKey(scan::down));
}

TEST(Terminal, SequenceSplitOverTwoWritesIsOneKey)
{
    Pty pty;
    pty.drainOutput();
    pty.start();
    pty.send("\x1b[");
    ASSERT_TRUE(pty.inputArrived());
    EXPECT_EQ(takeWaitingKey(pty.run), std::nullopt);  // reads the first half
    pty.send("C");
    EXPECT_EQ(waitKey(pty.run), extKey(scan::right));
}

TEST(Terminal, PollingResolvesALoneEscapeToo)
{
    Pty pty;
    pty.drainOutput();
    pty.start();
    pty.send("\x1b");
    ASSERT_TRUE(pty.inputArrived());
    std::optional<Key> key;
    for (int i = 0; i < 10000 && !key; ++i) {
        key = takeWaitingKey(pty.run);
        if (!key) {
            pollfd none{-1, 0, 0};
            poll(&none, 0, 1);
        }
    }
    EXPECT_EQ(key, charKey(27));
}

TEST(Terminal, BellIsWritten)
{
    Pty pty;
    pty.drainOutput();
    pty.start();
    beep(pty.run);
    EXPECT_TRUE(pty.outputContains("\a"));
}

// The terminal's key read only reports what ended the input; the console
// decides what happens next.
TEST(Terminal, SignalAndLostInputComeBackAsTheReadsStatus)
{
    std::deque<Key> keys;
    {
        Pty pty;
        pty.drainOutput();
        pty.start();
        raise(SIGTERM);
        EXPECT_EQ(installedConsoleIo(pty.run).readKeys(keys, true), inputSignalled(SIGTERM));
    }
    Pty pty;
    pty.start();
    close(pty.master);
    pty.master = -1;
    EXPECT_EQ(installedConsoleIo(pty.run).readKeys(keys, true), inputGone);
    EXPECT_TRUE(keys.empty());
}

TEST(TerminalDeathTest, EndOfInputEndsTheRun)
{
    EXPECT_EXIT(
        {
            Pty pty;
            pty.start();
            close(pty.master);
            pty.master = -1;
            waitKey(pty.run);
            endProgram(pty.run, ExitStatus::success);
        },
        ExitedWithCode(exitCode(ExitStatus::failure)), "");
}

TEST(TerminalDeathTest, TerminationSignalEndsTheRunWithItsStatus)
{
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        EXPECT_EXIT(
            {
                Pty pty;
                pty.drainOutput();
                pty.start();
                raise(sig);
                waitKey(pty.run);
                endProgram(pty.run, ExitStatus::success);
            },
            ExitedWithCode(128 + sig), "")
            << sig;
    }
}

}  // namespace
