// The options of the send command.
#include "send/send_options.h"

#include <string_view>

#include "radiogram/text_rules.h"

namespace {

ParsedSendOptions parseWords(std::span<const char* const> args, const LinkOptions& defaults)
{
    ParsedSendOptions parsed;
    parsed.options.link = defaults;
    for (std::size_t i = 0; i < args.size() && parsed.error.ok(); ++i) {
        const std::string_view word = args[i];
        if (isLinkOption(word)) parsed.error = parseLinkOption(args, i, parsed.options.link);
        else if (word.starts_with('-') && word.size() > 1) parsed.error = refusal("unknown option " + printable(word));
        else if (parsed.options.file.empty()) parsed.options.file = std::string(word);
        else parsed.error = refusal("only one message file can be sent at a time");
    }
    return parsed;
}

}  // namespace

ParsedSendOptions parseSendOptions(std::span<const char* const> args, const ParsedSettings& settings)
{
    ParsedSendOptions parsed = parseWords(args, LinkOptions{});
    if (!parsed.error.ok()) return parsed;
    // The command line over the settings file's defaults.
    LinkOptions defaults;
    parsed.error = applyLinkSettings(settings, parsed.options.link, defaults);
    if (!parsed.error.ok()) return parsed;
    parsed = parseWords(args, defaults);
    if (parsed.error.ok() && parsed.options.file.empty()) parsed.error = refusal("no message file given");
    if (parsed.error.ok()) parsed.error = checkLinkOptions(parsed.options.link);
    return parsed;
}
