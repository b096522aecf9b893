// The settings file of the board commands (send, pickup): defaults for
// their options, one `key = value` a line, keys named as the options
// without their leading dashes. Blank lines and lines starting with '#'
// are left out. The file may hold the settings of several links; `link =
// telnet|agw|via` says which one is used when the command line names none.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/link_options.h"
#include "edges/file_edge.h"
#include "base/result.h"

// The kinds of link to a board, as the `link` setting names them.
enum class LinkKind { none, telnet, via, agw };

struct SettingKey {
    std::string_view name;               // "bbs": the option --bbs
    bool link;                           // part of a link: used only when that link is
    LinkKind kind = LinkKind::none;      // the link it belongs to
    bool fileOnly = false;               // a setting of the file alone, with no option
};

// Every key the file may hold. A link of another kind adds its keys here.
// Its option must also be one parseLinkOption reads (and a link option
// one linkNamedBy sees), or one the command reads itself, as pickup's zip,
// unless it is the file's own (fileOnly).
inline constexpr SettingKey settingKeys[] = {
    {"link", false, LinkKind::none, true},
    {"bbs", true, LinkKind::telnet},
    {"via", true, LinkKind::via},
    {"agw", true, LinkKind::agw},
    {"bbs-call", true, LinkKind::agw},
    {"digi", true, LinkKind::agw},
    {"call", false},
    {"password-file", false},
    {"zip", false},
    {"timeout", false},
    // The station's, for every command and the editor: its traffic log,
    // the signatures (besides the call) of its own messages, and whether a
    // --via link is on the air (for the monthly counts: yes or no).
    {"log", false, LinkKind::none, true},
    {"own-names", false, LinkKind::none, true},
    {"radio-via", false, LinkKind::none, true},
    {"board", false},
    {"areas", false},
};

struct Setting {
    std::string key;
    std::string value;
    int line = 0;  // counted from 1
    bool link = false;
    LinkKind kind = LinkKind::none;
};

struct ParsedSettings {
    std::string fileName;           // where they were read, for the errors
    std::vector<Setting> settings;  // in file order, each key once
    Result error;                   // "FILE:LINE: what is wrong"; ok when the file is right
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
Result readSettingsFile(const FileEdge& disk, const std::string& path, std::string& text);

// Finds, reads and parses the settings file (none at all is no error). A
// failure carries the operator's words.
Result loadSettings(const FileEdge& disk, ParsedSettings& settings);

// True when the options name a link.
[[nodiscard]] inline bool namesLink(const LinkOptions& options)
{
    return options.haveBbs || options.haveVia || options.haveAgw;
}

// The link the options name (the first, when they name more, which
// checkLinkOptions refuses), or none.
[[nodiscard]] LinkKind linkNamedBy(const LinkOptions& options);

// Sets `options` from the settings that are common options, as the same
// options on the command line would (a relative password-file is taken
// from the settings file's directory), so that an option given after
// replaces that one setting. Of the link settings only those of the link
// used are taken: the one `commandLine` (the options of the command line
// alone) names, else the file's `link`, else the only link the file names;
// two links and no `link` are refused. Other keys are for the command
// itself. A wrong value, or what a radio link of the file lacks, is refused
// in words that name the file and line.
Result applyLinkSettings(const ParsedSettings& settings, const LinkOptions& commandLine, LinkOptions& options);

// The value of `key`, or empty when the file does not set it.
[[nodiscard]] std::string settingValue(const ParsedSettings& settings, std::string_view key);
// The same for a file name: "~/" is the home directory, and a relative path
// is taken from the settings file's directory.
[[nodiscard]] std::string settingPath(const ParsedSettings& settings, std::string_view key);

// The error text for a wrong value of `setting`: "FILE:LINE: what", the
// option `what` may begin with named as the setting.
[[nodiscard]] std::string settingError(const ParsedSettings& settings, const Setting& setting, const std::string& what);
