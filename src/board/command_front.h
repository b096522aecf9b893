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
#include "board/settings.h"
#include "base/exit_status.h"

struct BoardCommandWords {
    const char* name;   // as the error lines begin: "tarvo send"
    const char* usage;  // the usage text, also after a wrong command line
    const char* help;   // what --help prints after the usage
    ExitStatus helped;  // the exit status after --help
    ExitStatus refused;       // the exit status after a wrong command line or an unreadable file
};

// Reads the command's own options over `settings`: an error text, or empty
// with `link` pointing at the link options it read.
using ParseBoardOptions = std::function<std::string(const ParsedSettings& settings, const LinkOptions*& link)>;

// Does the shared front: the exit status when the command ends there, or
// none with the options parsed and `password` read.
[[nodiscard]] std::optional<ExitStatus> beginBoardCommand(std::span<const char* const> args, const BoardCommandWords& words,
                                                   const ParseBoardOptions& parse, std::optional<std::string>& password,
                                                   std::FILE* out, std::FILE* err);
