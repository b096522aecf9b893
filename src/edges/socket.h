// A TCP connection made without blocking past a deadline.
#pragma once

#include <csignal>
#include <string>

#include "base/result.h"

// Connects `fd` to HOST at PORT (a name or an address), trying each
// address the name has, within `timeoutMs` (the name lookup itself is the
// resolver's). A name the resolver does not know, or a host with no route
// to it, fails with EHOSTUNREACH and words that say so;
// `stop` as for waitReady. The socket is non-blocking and sends without
// delay.
Result connectTcp(const std::string& host, const std::string& port, int timeoutMs,
                  const volatile std::sig_atomic_t* stop, int& fd);
