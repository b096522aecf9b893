#include "pickup/pickup_options.h"

#include <algorithm>
#include <string_view>

#include "radiogram/text_rules.h"

namespace {

constexpr std::string_view zipOption = "--zip";

Result setZips(PickupOptions& options, std::string_view list)
{
    ParsedZipList parsed = parseZipList(list);
    options.zips = std::move(parsed.items);
    return parsed.error;
}

bool isZipOption(std::string_view word) { return word == zipOption || word.starts_with("--zip="); }

// A message area name goes to the board in a command: letters, figures,
// '-' and '_' only.
bool isAreaName(std::string_view name)
{
    if (name.empty() || name.size() > 32) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) { return isLetter(ch) || isDigit(ch) || ch == '-' || ch == '_'; });
}

// "ntsoh, ntsin": the JNOS message areas to look in.
Result setAreas(PickupOptions& options, std::string_view list)
{
    options.areas.clear();
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string_view name = trimmed(list.substr(at, end - at));
        if (!isAreaName(name))
            return refusal("areas takes message area names (letters, figures, - and _) separated by commas, not " +
                           printable(list));
        const std::string area = lowerCased(name);
        if (std::find(options.areas.begin(), options.areas.end(), area) == options.areas.end()) options.areas.push_back(area);
        at = end + 1;
    }
    return {};
}

// --zip LIST or --zip=LIST at args[i].
Result parseZipOption(std::span<const char* const> args, std::size_t& i, PickupOptions& options)
{
    const std::string_view word = args[i];
    if (word != zipOption) return setZips(options, word.substr(zipOption.size() + 1));
    if (i + 1 == args.size()) return refusal("--zip needs a value");
    return setZips(options, args[++i]);
}

ParsedPickupOptions parseWords(std::span<const char* const> args, const PickupOptions& defaults)
{
    ParsedPickupOptions parsed;
    parsed.options = defaults;
    for (std::size_t i = 0; i < args.size() && parsed.error.ok(); ++i) {
        const std::string_view word = args[i];
        if (isLinkOption(word)) parsed.error = parseLinkOption(args, i, parsed.options.link);
        else if (isZipOption(word)) parsed.error = parseZipOption(args, i, parsed.options);
        else if (word.starts_with("--areas=")) parsed.error = setAreas(parsed.options, word.substr(8));
        else if (word == "--areas" && i + 1 < args.size()) parsed.error = setAreas(parsed.options, args[++i]);
        else if (word == "--keep") parsed.options.keep = true;
        else if (word.starts_with('-') && word.size() > 1) parsed.error = refusal("unknown option " + printable(word));
        else if (parsed.options.inbox.empty()) parsed.options.inbox = std::string(word);
        else parsed.error = refusal("only one inbox can be given");
    }
    return parsed;
}

// The file's zip list, unless the command line gives one.
Result applyZipSetting(const ParsedSettings& settings, PickupOptions& options)
{
    const auto zip = std::find_if(settings.settings.begin(), settings.settings.end(),
                                  [](const Setting& setting) { return setting.key == "zip"; });
    if (zip == settings.settings.end()) return {};
    if (Result set = setZips(options, zip->value); !set.ok()) return refusal(settingError(settings, *zip, set.describe()));
    return {};
}

Result applyAreasSetting(const ParsedSettings& settings, PickupOptions& options)
{
    for (const Setting& setting : settings.settings)
        if (setting.key == "areas")
            if (Result set = setAreas(options, setting.value); !set.ok())
                return refusal(settingError(settings, setting, set.describe()));
    return {};
}

Result checkCombination(const PickupOptions& options)
{
    if (options.inbox.empty()) return refusal("no inbox given");
    if (options.zips.empty()) return refusal("give the zips to pick up with --zip LIST");
    // A dry run lists what the board holds, so it too needs the board.
    LinkOptions connecting = options.link;
    connecting.dryRun = false;
    return checkLinkOptions(connecting);
}

}  // namespace

ParsedPickupOptions parsePickupOptions(std::span<const char* const> args, const ParsedSettings& settings)
{
    ParsedPickupOptions parsed = parseWords(args, PickupOptions{});
    if (!parsed.error.ok()) return parsed;
    // The command line over the settings file's defaults.
    PickupOptions defaults;
    parsed.error = applyLinkSettings(settings, parsed.options.link, defaults.link);
    if (parsed.error.ok()) parsed.error = applyZipSetting(settings, defaults);
    if (parsed.error.ok()) parsed.error = applyAreasSetting(settings, defaults);
    if (!parsed.error.ok()) return parsed;
    parsed = parseWords(args, defaults);
    if (parsed.error.ok()) parsed.error = checkCombination(parsed.options);
    return parsed;
}
