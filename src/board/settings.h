// The settings file of the board commands (send, pickup): defaults for
// their options, one `key = value` a line, keys named as the options
// without their leading dashes. Blank lines and lines starting with '#'
// are left out.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/link_options.h"
#include "base/result.h"

struct SettingKey {
    std::string_view name;  // "bbs": the option --bbs
    bool link;              // part of the link: a link on the command line replaces all of these
};

// Every key the file may hold. A link of another kind adds its keys here.
// Its option must also be one parseLinkOption reads (and a link option
// one namesLink sees), or one the command reads itself, as pickup's zip.
inline constexpr SettingKey settingKeys[] = {
    {"bbs", true},
    {"via", true},
    {"agw", true},
    {"bbs-call", true},
    {"digi", true},
    {"call", false},
    {"password-file", false},
    {"zip", false},
    {"timeout", false},
};

struct Setting {
    std::string key;
    std::string value;
    int line = 0;  // counted from 1
    bool link = false;
};

struct ParsedSettings {
    std::string fileName;           // where they were read, for the errors
    std::vector<Setting> settings;  // in file order, each key once
    std::string error;              // "FILE:LINE: what is wrong", printable; empty when the file is right
};

// Reads the text of the settings file named `fileName` (for the errors).
[[nodiscard]] ParsedSettings parseSettings(std::string_view text, std::string_view fileName);

// $XDG_CONFIG_HOME/tarvo/tarvo.conf, else ~/.config/tarvo/tarvo.conf; empty
// when neither variable names a directory.
[[nodiscard]] std::string settingsPath();

// Reads the settings file at `path` into `text`. A file that does not
// exist gives an empty text and no error; a file that others than its
// owner may write (or that belongs to another user) is refused, since its
// `via` runs a command. A failure carries the operator's words.
Result readSettingsFile(const std::string& path, std::string& text);

// Finds, reads and parses the settings file (none at all is no error). A
// failure carries the operator's words.
Result loadSettings(ParsedSettings& settings);

// True when the options name a link: given on the command line, it
// replaces the file's link settings whole.
[[nodiscard]] inline bool namesLink(const LinkOptions& options)
{
    return options.haveBbs || options.haveVia || options.haveAgw;
}

// Sets `options` from the settings that are common options, as the same
// options on the command line would (a relative password-file is taken
// from the settings file's directory); the link settings are left out when
// `commandLineLink`. Other keys are for the command itself. A wrong value
// is refused in words that name the file and line.
Result applyLinkSettings(const ParsedSettings& settings, bool commandLineLink, LinkOptions& options);

// The error text for a wrong value of `setting`: "FILE:LINE: what".
[[nodiscard]] std::string settingError(const ParsedSettings& settings, const Setting& setting, const std::string& what);
