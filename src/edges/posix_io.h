// The system calls that a signal can cut short or that may do only part of
// their work, each retried here once so that no caller repeats the loop:
// opening, reading, writing, syncing and closing a descriptor, and waiting
// for one until a deadline.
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

// open(2), retried when a signal cuts it short; `fd` is -1 on a failure.
Result openRetrying(const std::string& path, int flags, mode_t mode, int& fd);

// Opens a plain file for reading without blocking on a FIFO or a device
// and without a controlling terminal: a directory gives EISDIR, any other
// kind of file that is not a plain file ENODEV. The descriptor reads in the
// blocking way once open.
Result openPlainFileForReading(const std::string& path, int& fd);

// One read(2) of at most `size` bytes; `got` is 0 at the end of the file.
Result readSome(int fd, char* buffer, std::size_t size, std::size_t& got);

// One send(2) or recv(2) with `flags`; EAGAIN comes back as the failure it
// is, for the caller to wait on.
Result sendSome(int fd, const char* bytes, std::size_t size, int flags, std::size_t& sent);
Result receiveSome(int fd, char* buffer, std::size_t size, int flags, std::size_t& got);

// Writes all of `bytes` at offset `at` (ENOSPC when the system takes none).
Result writeAllAt(int fd, std::string_view bytes, off_t at);

// Reads `length` bytes from offset `at` into `bytes`, fewer when the file
// ends first.
Result readAllAt(int fd, std::string& bytes, off_t at, std::size_t length);

// fsync(2); a file system that cannot sync is no failure, the bytes were
// still written.
Result syncFile(int fd);

// close(2); a signal during it leaves the descriptor closed.
Result closeFd(int fd);

// Waits until `fd` has one of `events` or `deadline` passes (kind
// timedOut). `stop`, when given, is looked at before each wait and after a
// signal ends one: once it is set the wait ends (kind interrupted).
Result waitReady(int fd, short events, SteadyClock::time_point deadline, const volatile std::sig_atomic_t* stop);
