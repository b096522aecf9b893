// The socket calls that a signal can cut short or that may do only part of
// their work, each retried here once so that no caller repeats the loop:
// sending, receiving, waking a thread through a pipe, and waiting for a
// descriptor until a deadline. Files
// go through the file edge (edges/file_edge.h).
#pragma once

#include <chrono>
#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/result.h"

using SteadyClock = std::chrono::steady_clock;

// The milliseconds left until `deadline`, 0 once it has passed.
int msLeft(SteadyClock::time_point deadline);
SteadyClock::time_point deadlineIn(int ms);

// One send(2) or recv(2) with `flags`; EAGAIN comes back as the failure it
// is, for the caller to wait on (wouldBlock tells it), and a connection the
// other end dropped as kind closed.
Result sendSome(int fd, const char* bytes, std::size_t size, int flags, std::size_t& sent);
Result receiveSome(int fd, char* buffer, std::size_t size, int flags, std::size_t& got);
[[nodiscard]] bool wouldBlock(const Result& result);

// Writes one byte to the write end of a pipe that wakes a waiting thread,
// retried when a signal cuts it short.
void wakeThroughPipe(int fd);

// Waits until `fd` has one of `events` or `deadline` passes (kind
// timedOut). `stop`, when given, is looked at before each wait and after a
// signal ends one: once it is set the wait ends (kind interrupted).
Result waitReady(int fd, short events, SteadyClock::time_point deadline, const volatile std::sig_atomic_t* stop);
