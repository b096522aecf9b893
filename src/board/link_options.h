// The command-line options every board command shares (the board: over
// telnet, through a command or through a software modem's AGW port; the
// call sign, the password file, the time limit, --verbose, --dry-run), the
// password they may need (read from a file or the environment, never
// shown), the opening of the link they name and the texts that say how a
// connection or a session ended.
#pragma once

#include <csignal>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "board/board_link.h"
#include "board/board_session.h"
#include "edges/file_edge.h"
#include "base/result.h"

inline constexpr int defaultTimeoutSeconds = 120;

struct LinkOptions {
    bool haveBbs = false;
    std::string host;
    std::string port = "23";
    bool haveVia = false;
    std::string via;
    bool haveAgw = false;        // --agw: through a software modem
    std::string agwHost;
    std::string agwPort = "8000";
    std::string bbsCall;         // the board's AX.25 call
    std::vector<std::string> digipeaters;
    std::string call;
    std::string passwordFile;
    int timeoutSeconds = defaultTimeoutSeconds;
    std::optional<BoardKind> board;  // --board: the board's kind, whatever it says
    bool verbose = false;
    bool quiet = false;          // --quiet: the summary alone
    bool dryRun = false;
};

// True when `word` is one of the common options.
[[nodiscard]] bool isLinkOption(std::string_view word);

// Reads args[i], a word isLinkOption takes (and its value, args[i + 1],
// when it takes one: `i` then moves on). A wrong value or a password given on the
// command line is refused, in printable words.
Result parseLinkOption(std::span<const char* const> args, std::size_t& i, LinkOptions& options);

// Refuses, in the operator's words, options that lack what a connection
// needs (unless --dry-run) or that do not go together.
Result checkLinkOptions(const LinkOptions& options);

// The password from --password-file (its first line, of at most 256
// bytes; the file is read no further), or else the environment variable
// TARVO_BBS_PASSWORD; none when neither gives one. A run that holds one
// writes no core file from then on. A failure carries the operator's
// words.
Result readPassword(const FileEdge& disk, const LinkOptions& options, std::optional<std::string>& password);

// The board as the operator named it, printable.
[[nodiscard]] std::string boardName(const LinkOptions& options);

// The board as the logs name it: HOST:PORT, the link's command, or the
// board's call and the modem.
[[nodiscard]] std::string boardLogName(const LinkOptions& options);
// The kind of link: "telnet", "command" or "agw".
[[nodiscard]] std::string_view linkKindName(const LinkOptions& options);

// The link the options name, one kind of the three, its AX.25 calls
// parsed once: none when they name no link, or a radio link whose call
// is no AX.25 call.
struct TelnetTarget {
    std::string host;
    std::string port;
};
struct CommandTarget {
    std::string command;
};
struct AgwTarget {
    std::string host;  // the modem's
    std::string port;
    AgwPath path;
};
using LinkTarget = std::variant<TelnetTarget, CommandTarget, AgwTarget>;

[[nodiscard]] std::optional<LinkTarget> linkTargetOf(const LinkOptions& options);

Result openBoardLink(BoardLink& link, const LinkOptions& options, const volatile std::sig_atomic_t* stop);

[[nodiscard]] std::string connectError(const Result& result, const LinkOptions& options);

// How the session ended, for standard error; empty for a log-off.
// `command` names what stopped: "send", "pickup".
[[nodiscard]] std::string sessionEndText(const SessionReport& report, const LinkOptions& options,
                                         std::string_view command = "send");
