// A command run by /bin/sh -c whose standard input and output are one end
// of a socket pair, in a process group of its own, and the end of that
// group.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/result.h"

// Starts `command` with /bin/sh -c in a process group of its own (so it
// cannot read the terminal), its standard input and output the other end
// of `fd` (non-blocking), its standard error ours, SIGPIPE at its default,
// our environment without the variable `hidden`.
Result startShellCommand(const std::string& command, std::string_view hidden, pid_t& child, int& fd);

// Waits for `child` to end after its input has closed: a few seconds, a
// few more after SIGTERM, then SIGKILL for its group; what it leaves
// running in its group gets SIGTERM. It is reaped.
void endProcessGroup(pid_t child);
