// The options of the send command: the message file and the options every
// board command shares.
#pragma once

#include <span>
#include <string>

#include "board/link_options.h"
#include "board/settings.h"

struct SendOptions {
    std::string file;
    LinkOptions link;
};

struct ParsedSendOptions {
    SendOptions options;
    Result error;  // ok when the command line is right
};

// The words after "send", over the defaults of the settings file. A
// password on the command line is refused.
[[nodiscard]] ParsedSendOptions parseSendOptions(std::span<const char* const> args,
                                                 const ParsedSettings& settings = ParsedSettings{});
