// The front every board command shares: --help, the settings file, the
// command's own options over the settings, and the password, each failure
// reported on one line under the command's name.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "board/link_options.h"
#include "board/progress.h"
#include "board/settings.h"
#include "base/exit_status.h"

struct BoardCommandWords {
    const char* name;   // as the error lines begin: "tarvo send"
    const char* usage;  // the usage text, also after a wrong command line
    const char* help;   // what --help prints after the usage
    ExitStatus helped;   // the exit status after --help
    ExitStatus refused;  // the exit status after a wrong command line or an unreadable file
};

// Reads the command's own options over `settings`: the refusal, or ok with
// `link` pointing at the link options it read.
using ParseBoardOptions = std::function<Result(const ParsedSettings& settings, const LinkOptions*& link)>;

// Starts the status line of a session (none under --quiet, nor beside the
// dialogue of --verbose; the slow link said unless --quiet).
void startSessionProgress(ProgressLine& progress, const char* command, const LinkOptions& options, std::FILE* err);

// Opens the link, the status line saying so and what it waits for.
Result openLinkShown(BoardLink& link, const LinkOptions& options, ProgressLine& progress,
                     const volatile std::sig_atomic_t* stop);

// The session's onStep for the status line: the link is up from its first
// step on.
[[nodiscard]] std::function<void(std::string_view)> progressSteps(ProgressLine& progress);

// Does the shared front: the exit status when the command ends there, or
// none with the options parsed and `password` read.
[[nodiscard]] std::optional<ExitStatus> beginBoardCommand(std::span<const char* const> args, const BoardCommandWords& words,
                                                          const FileEdge& disk, const ParseBoardOptions& parse,
                                                          std::optional<std::string>& password, std::FILE* out,
                                                          std::FILE* err);
