#include "board/settings.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agw/agw_frame.h"
#include "edges/file_edge.h"
#include "radiogram/text_rules.h"
#include "screen/keys.h"

namespace {

constexpr std::size_t maxSettingsBytes = 65536;

std::string_view trimmedBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const SettingKey* findKey(std::string_view name)
{
    const auto found = std::find_if(std::begin(settingKeys), std::end(settingKeys),
                                    [name](const SettingKey& key) { return key.name == name; });
    return found == std::end(settingKeys) ? nullptr : found;
}

std::string lineError(std::string_view fileName, int line, const std::string& what)
{
    return printable(fileName) + ":" + std::to_string(line) + ": " + what;
}

// One line, without its line end; an error text, or empty.
std::string readSettingLine(std::string_view line, int number, std::vector<Setting>& settings)
{
    const std::string_view text = trimmedBlanks(line);
    if (text.empty() || text.starts_with('#')) return {};
    const bool control = std::any_of(text.begin(), text.end(), [](char ch) {
        return ch != '\t' && isControlCode(static_cast<std::uint8_t>(ch));
    });
    if (control)
        return "the line holds a control byte";
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return "not a 'key = value' line: " + printable(text, 60);
    const std::string_view name = trimmedBlanks(text.substr(0, equals));
    const SettingKey* key = findKey(name);
    if (key == nullptr) return "unknown setting '" + printable(name, 40) + "'";
    for (const Setting& earlier : settings)
        if (earlier.key == name) return printable(name) + " is set twice (first on line " + std::to_string(earlier.line) + ")";
    settings.push_back(
        {std::string(name), std::string(trimmedBlanks(text.substr(equals + 1))), number, key->link, key->kind});
    return {};
}

// A file named in the settings: "~/" is the home directory, and a relative
// path is taken from the settings file's directory.
std::string filePath(const std::string& value, const std::string& settingsFile)
{
    const char* home = std::getenv("HOME");
    if (value.starts_with("~/") && home != nullptr && home[0] == '/') return home + value.substr(1);
    if (value.empty() || value.front() == '/') return value;
    const std::size_t slash = settingsFile.rfind('/');
    return slash == std::string::npos ? value : settingsFile.substr(0, slash + 1) + value;
}

struct LinkName {
    LinkKind kind;
    std::string_view word;  // as `link` names it
    std::string_view key;   // the setting that names the board or modem
};

constexpr LinkName linkNames[] = {
    {LinkKind::telnet, "telnet", "bbs"},
    {LinkKind::agw, "agw", "agw"},
    {LinkKind::via, "via", "via"},
};

const Setting* findSetting(const ParsedSettings& settings, std::string_view key)
{
    const auto found = std::find_if(settings.settings.begin(), settings.settings.end(),
                                    [key](const Setting& setting) { return setting.key == key; });
    return found == settings.settings.end() ? nullptr : &*found;
}

struct ChosenLink {
    LinkKind kind = LinkKind::none;
    Result error;
};

// The file's `link` setting, when it has one.
ChosenLink linkSetting(const ParsedSettings& settings, const Setting& link)
{
    const auto name = std::find_if(std::begin(linkNames), std::end(linkNames),
                                   [&link](const LinkName& n) { return n.word == link.value; });
    if (name == std::end(linkNames))
        return {LinkKind::none,
                refusal(settingError(settings, link, "link takes telnet, agw or via, not " + printable(link.value)))};
    if (findSetting(settings, name->key) == nullptr)
        return {LinkKind::none, refusal(settingError(settings, link, "link = " + std::string(name->word) + ", but no " +
                                                                         std::string(name->key) + " line names it"))};
    return {name->kind, {}};
}

// The link whose settings are used: the command line's, else the file's
// `link`, else the only one the file names.
ChosenLink chooseLink(const ParsedSettings& settings, LinkKind commandLineLink)
{
    const Setting* link = findSetting(settings, "link");
    ChosenLink fromFile = link ? linkSetting(settings, *link) : ChosenLink{};
    if (!fromFile.error.ok() || commandLineLink != LinkKind::none) return {commandLineLink, fromFile.error};
    if (link != nullptr) return fromFile;
    const Setting* named = nullptr;
    for (const LinkName& name : linkNames) {
        const Setting* setting = findSetting(settings, name.key);
        if (setting == nullptr) continue;
        if (named != nullptr) {
            const Setting& first = named->line < setting->line ? *named : *setting;
            const Setting& second = named->line < setting->line ? *setting : *named;
            return {LinkKind::none,
                    refusal(settingError(settings, second,
                                         "a second link: " + first.key + " on line " + std::to_string(first.line) + ", " +
                                             second.key + " on this one; say which to use with link = telnet, agw or via"))};
        }
        named = setting;
    }
    return {named ? named->kind : LinkKind::none, {}};
}

// A radio link from the file: what the modem needs that the file gives
// wrong or not at all, where the command line does not make up for it.
Result checkRadioSettings(const ParsedSettings& settings, LinkKind commandLineLink, const LinkOptions& commandLine)
{
    const Setting* call = findSetting(settings, "call");
    if (call != nullptr && commandLine.call.empty() && !parseAx25Call(call->value))
        return refusal(settingError(settings, *call,
                                    "call " + printable(call->value) +
                                        " is not an AX.25 call sign (1 to 6 letters and figures, then -SSID from 0 to "
                                        "15 if any): the modem of the agw link cannot send it"));
    if (commandLineLink == LinkKind::none && commandLine.bbsCall.empty() && findSetting(settings, "bbs-call") == nullptr) {
        const Setting* agw = findSetting(settings, "agw");
        if (agw != nullptr)
            return refusal(settingError(settings, *agw, "the agw link needs the board's AX.25 call: add bbs-call = CALL"));
    }
    return {};
}

}  // namespace

ParsedSettings parseSettings(std::string_view text, std::string_view fileName)
{
    ParsedSettings parsed;
    parsed.fileName = std::string(fileName);
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        if (std::string why = readSettingLine(line, number, parsed.settings); !why.empty()) {
            parsed.settings.clear();
            parsed.error = refusal(lineError(fileName, number, why));
            return parsed;
        }
        at = end + 1;
    }
    return parsed;
}

std::string settingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/tarvo/tarvo.conf";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/tarvo/tarvo.conf";
    return {};
}

Result loadSettings(const FileEdge& disk, ParsedSettings& settings)
{
    const std::string path = settingsPath();
    std::string text;
    if (Result read = readSettingsFile(disk, path, text); !read.ok()) return read;
    settings = parseSettings(text, path);
    return settings.error;
}

std::string settingValue(const ParsedSettings& settings, std::string_view key)
{
    for (const Setting& setting : settings.settings)
        if (setting.key == key) return setting.value;
    return {};
}

std::string settingPath(const ParsedSettings& settings, std::string_view key)
{
    return filePath(settingValue(settings, key), settings.fileName);
}

std::string settingError(const ParsedSettings& settings, const Setting& setting, const std::string& what)
{
    const std::string option = "--" + setting.key;
    const bool namesOption = what.starts_with(option) && (what.size() == option.size() || what[option.size()] == ' ');
    return lineError(settings.fileName, setting.line, namesOption ? what.substr(2) : what);
}

LinkKind linkNamedBy(const LinkOptions& options)
{
    if (options.haveBbs) return LinkKind::telnet;
    if (options.haveVia) return LinkKind::via;
    if (options.haveAgw) return LinkKind::agw;
    return LinkKind::none;
}

Result applyLinkSettings(const ParsedSettings& settings, const LinkOptions& commandLine, LinkOptions& options)
{
    if (!settings.error.ok()) return settings.error;
    const LinkKind commandLineLink = linkNamedBy(commandLine);
    const ChosenLink link = chooseLink(settings, commandLineLink);
    if (!link.error.ok()) return link.error;
    if (link.kind == LinkKind::agw)
        if (Result radio = checkRadioSettings(settings, commandLineLink, commandLine); !radio.ok()) return radio;
    for (const Setting& setting : settings.settings) {
        if (setting.link && setting.kind != link.kind) continue;
        const std::string value = setting.key == "password-file" ? filePath(setting.value, settings.fileName) : setting.value;
        const std::string option = "--" + setting.key + "=" + value;
        if (!isLinkOption(option)) continue;
        const char* const args[] = {option.c_str()};
        std::size_t i = 0;
        if (Result set = parseLinkOption(args, i, options); !set.ok())
            return refusal(settingError(settings, setting, set.describe()));
    }
    return {};
}

Result readSettingsFile(const FileEdge& disk, const std::string& path, std::string& text)
{
    text.clear();
    if (path.empty()) return {};
    int fd = -1;
    if (Result opened = openFile(disk, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, fd); !opened.ok()) {
        // A folder on the way that may not be searched (an unreadable
        // home) hides the file: as good as absent. A file that is there
        // but may not be read is an error.
        struct stat there {};
        const bool hidden = isAccessDenied(opened) && !lookUp(disk, path, Links::follow, there).ok();
        if (isMissing(opened) || hidden) return {};
        return failedTo(opened, "read the settings file", path);
    }
    struct stat status {};
    Result problem;
    if (Result r = lookUpOpen(disk, fd, status); !r.ok()) problem = r;
    else if (!S_ISREG(status.st_mode)) problem = refusal("it is not a plain file");
    else if ((status.st_uid != geteuid() && status.st_uid != 0) || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        problem = refusal("others than its owner may write it, and its via setting runs a command (chmod go-w it)");
    else if (status.st_size > static_cast<off_t>(maxSettingsBytes)) problem = refusal("it is too long for a settings file");
    char bytes[4096];
    for (std::size_t n = 1; problem.ok() && n != 0;) {
        if (Result r = readSome(disk, fd, bytes, sizeof bytes, n); !r.ok()) problem = r;
        else text.append(bytes, n);
    }
    (void)closeFile(disk, fd);
    if (problem.ok()) return {};
    text.clear();
    problem.words = "refusing the settings file " + printable(path) + ": " + problem.reason();
    return problem;
}
