#include "pickup/pickup_options.h"

#include <algorithm>
#include <string_view>

#include "model/text_rules.h"

namespace {

constexpr std::string_view zipOption = "--zip";

void setZips(PickupOptions& options, std::string_view list, std::string& error)
{
    ParsedZipList parsed = parseZipList(list);
    options.zips = std::move(parsed.items);
    error = std::move(parsed.error);
}

// --zip LIST or --zip=LIST at args[i]; false for any other word.
bool parseZipOption(std::span<const char* const> args, std::size_t& i, PickupOptions& options, std::string& error)
{
    const std::string_view word = args[i];
    if (word == zipOption) {
        if (i + 1 == args.size()) error = "--zip needs a value";
        else setZips(options, args[++i], error);
        return true;
    }
    if (!word.starts_with("--zip=")) return false;
    setZips(options, word.substr(zipOption.size() + 1), error);
    return true;
}

ParsedPickupOptions parseWords(std::span<const char* const> args, const PickupOptions& defaults)
{
    ParsedPickupOptions parsed;
    parsed.options = defaults;
    for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        const std::string_view word = args[i];
        if (parseLinkOption(args, i, parsed.options.link, parsed.error)) continue;
        if (parseZipOption(args, i, parsed.options, parsed.error)) continue;
        if (word == "--keep") parsed.options.keep = true;
        else if (word.starts_with('-') && word.size() > 1) parsed.error = "unknown option " + printable(word);
        else if (parsed.options.inbox.empty()) parsed.options.inbox = std::string(word);
        else parsed.error = "only one inbox can be given";
    }
    return parsed;
}

// The file's zip list, unless the command line gives one.
std::string applyZipSetting(const ParsedSettings& settings, PickupOptions& options)
{
    const auto zip = std::find_if(settings.settings.begin(), settings.settings.end(),
                                  [](const Setting& setting) { return setting.key == "zip"; });
    if (zip == settings.settings.end()) return {};
    std::string error;
    setZips(options, zip->value, error);
    return error.empty() ? error : settingError(settings, *zip, error);
}

std::string checkCombination(const PickupOptions& options)
{
    if (options.inbox.empty()) return "no inbox given";
    if (options.zips.empty()) return "give the zips to pick up with --zip LIST";
    // A dry run lists what the board holds, so it too needs the board.
    LinkOptions connecting = options.link;
    connecting.dryRun = false;
    return checkLinkOptions(connecting);
}

}  // namespace

ParsedPickupOptions parsePickupOptions(std::span<const char* const> args, const ParsedSettings& settings)
{
    ParsedPickupOptions parsed = parseWords(args, PickupOptions{});
    if (!parsed.error.empty()) return parsed;
    // The command line over the settings file's defaults.
    PickupOptions defaults;
    parsed.error = applyLinkSettings(settings, namesLink(parsed.options.link), defaults.link);
    if (parsed.error.empty()) parsed.error = applyZipSetting(settings, defaults);
    if (!parsed.error.empty()) return parsed;
    parsed = parseWords(args, defaults);
    if (parsed.error.empty()) parsed.error = checkCombination(parsed.options);
    return parsed;
}
