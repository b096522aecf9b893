// How the program and each of its commands end: the one set of exit
// statuses, with the meaning each has for the editor and for the commands.
#pragma once

enum class ExitStatus : int {
    // The editor: a normal end, --help, --version. check: no file has an
    // error. list: listed. send, pickup: every message done (or none to do).
    success = 0,
    // The editor: a fatal error or no terminal. check: a file has an error.
    // send, pickup: a message not done, or the session failed.
    failure = 1,
    // A wrong command line, or a file the command cannot read.
    usage = 2,
    // Ctrl-C at a prompt (128 + SIGINT).
    interrupted = 130,
};

// Ended by signal `signal`: 128 + its number.
constexpr ExitStatus exitForSignal(int signal) { return static_cast<ExitStatus>(128 + signal); }

// The number the process ends with.
constexpr int exitCode(ExitStatus status) { return static_cast<int>(status); }
