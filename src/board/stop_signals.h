// While a board command talks to the board, SIGINT, SIGTERM and SIGHUP
// only ask it to stop (each wait then ends as interrupted, and the command
// finishes what it holds); SIGPIPE, from a link command that ended, is
// ignored instead of ending the program.
#pragma once

#include <csignal>

// Set once a stop signal arrived while a StopSignals lives.
extern volatile std::sig_atomic_t boardStopRequested;

struct StopSignals {
    struct sigaction saved[4] {};
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};
