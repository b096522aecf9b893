#include "board/stop_signals.h"

volatile std::sig_atomic_t boardStopRequested = 0;

namespace {

constexpr int handled[4] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void requestStop(int) { boardStopRequested = 1; }

}  // namespace

StopSignals::StopSignals()
{
    boardStopRequested = 0;
    for (int i = 0; i < 4; ++i) {
        struct sigaction action {};
        action.sa_handler = handled[i] == SIGPIPE ? SIG_IGN : requestStop;
        sigemptyset(&action.sa_mask);
        sigaction(handled[i], &action, &saved[i]);
    }
}

StopSignals::~StopSignals()
{
    for (int i = 0; i < 4; ++i) sigaction(handled[i], &saved[i], nullptr);
}
