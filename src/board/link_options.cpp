// The common options of a board command, the password, the link.
#include "board/link_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <string_view>

#include "agw/agw_frame.h"
#include "radiogram/text_rules.h"
#include "edges/file_edge.h"
#include "screen/keys.h"

namespace {

constexpr int maxTimeoutSeconds = 86400;
constexpr std::size_t maxCallLength = 10;
constexpr const char* passwordVariable = "TARVO_BBS_PASSWORD";

bool isCallCharacter(char ch) { return isDigit(ch) || isLetter(ch) || ch == '-' || ch == '/'; }

bool parseCall(std::string_view text, std::string& call)
{
    if (text.empty() || text.size() > maxCallLength) return false;
    call.clear();
    for (const char ch : text) {
        if (!isCallCharacter(ch)) return false;
        call += upper(ch);
    }
    return true;
}

bool parsePort(std::string_view text)
{
    const std::optional<int> port = parseSmallNumber(text);
    return port && *port >= 1 && *port <= 65535;
}

// HOST, HOST:PORT, [ADDRESS]:PORT or a bare IPv6 address; `port` is
// kept when none is given.
bool parseAddress(std::string_view text, std::string& hostOut, std::string& portOut)
{
    std::string_view host = text;
    std::string_view port;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && (!rest.starts_with(':') || rest.size() == 1)) return false;
        if (!rest.empty()) port = rest.substr(1);
    } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos &&
                                                         text.find(':', colon + 1) == std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty()) return false;
    }
    if (host.empty() || (!port.empty() && !parsePort(port))) return false;
    for (const char ch : host)
        if (static_cast<unsigned char>(ch) <= ' ' || ch == 0x7F) return false;
    hostOut = std::string(host);
    if (!port.empty()) portOut = std::string(port);
    return true;
}

// CALL,CALL,...: the digipeaters of a radio path, in order.
bool parseDigipeaters(std::string_view text, std::vector<std::string>& digipeaters)
{
    digipeaters.clear();
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::optional<std::string> call = parseAx25Call(text.substr(0, comma));
        if (!call || digipeaters.size() == ax25MaxDigipeaters) return false;
        digipeaters.push_back(*call);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

std::string printableCalls(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls) text += (text.empty() ? "" : ",") + call;
    return text;
}

bool isPasswordOption(std::string_view name)
{
    return name == "--password" || name == "--pass" || name == "--passwd" || name == "-p";
}

// Sets option `name` to `value`.
Result setOption(LinkOptions& options, std::string_view name, std::string_view value)
{
    if (name == "--bbs") {
        options.haveBbs = true;
        if (!parseAddress(value, options.host, options.port))
            return refusal("--bbs takes HOST or HOST:PORT, not " + printable(value));
    } else if (name == "--agw") {
        options.haveAgw = true;
        if (!parseAddress(value, options.agwHost, options.agwPort))
            return refusal("--agw takes the modem's HOST:PORT, not " + printable(value));
    } else if (name == "--bbs-call") {
        const std::optional<std::string> call = parseAx25Call(value);
        if (!call) return refusal("--bbs-call takes the board's AX.25 call (CALL or CALL-SSID), not " + printable(value));
        options.bbsCall = *call;
    } else if (name == "--digi") {
        if (!parseDigipeaters(value, options.digipeaters))
            return refusal("--digi takes up to 8 AX.25 calls separated by commas, not " + printable(value));
    } else if (name == "--via") {
        options.haveVia = true;
        options.via = std::string(value);
        if (options.via.empty()) return refusal("--via takes a command");
    } else if (name == "--call") {
        if (!parseCall(value, options.call))
            return refusal("--call takes a call sign (letters, figures, - and /), not " + printable(value));
    } else if (name == "--password-file") {
        options.passwordFile = std::string(value);
    } else if (name == "--board") {
        options.board = boardKindNamed(value);
        if (!options.board) return refusal("--board takes fbb, bpq or jnos, not " + printable(value));
    } else if (name == "--timeout") {
        const std::optional<int> seconds = parseSmallNumber(value);
        if (!seconds || *seconds < 1 || *seconds > maxTimeoutSeconds)
            return refusal("--timeout takes a number of seconds from 1 to 86400, not " + printable(value));
        options.timeoutSeconds = *seconds;
    } else {
        return refusal("unknown option " + printable(name));
    }
    return {};
}

bool takesValue(std::string_view name)
{
    return name == "--bbs" || name == "--via" || name == "--agw" || name == "--bbs-call" || name == "--digi" ||
           name == "--call" || name == "--password-file" || name == "--timeout" || name == "--board";
}

// The option's name: a long option without its "=VALUE".
std::string_view optionName(std::string_view word) { return word.starts_with("--") ? word.substr(0, word.find('=')) : word; }

bool isFlag(std::string_view word)
{
    return word == "--verbose" || word == "-v" || word == "--quiet" || word == "-q" || word == "--dry-run" || word == "-n";
}

}  // namespace

bool isLinkOption(std::string_view word)
{
    const std::string_view name = optionName(word);
    return isPasswordOption(name) || isFlag(word) || takesValue(name);
}

Result parseLinkOption(std::span<const char* const> args, std::size_t& i, LinkOptions& options)
{
    const std::string_view word = args[i];
    const std::size_t equals = word.find('=');
    const std::string_view name = optionName(word);
    if (isPasswordOption(name))
        return refusal("a password on the command line is refused (other users can see it): "
                       "use --password-file PATH or the environment variable TARVO_BBS_PASSWORD");
    if (word == "--verbose" || word == "-v") {
        options.verbose = true;
        return {};
    }
    if (word == "--quiet" || word == "-q") {
        options.quiet = true;
        return {};
    }
    if (word == "--dry-run" || word == "-n") {
        options.dryRun = true;
        return {};
    }
    if (equals == std::string_view::npos && i + 1 == args.size()) return refusal(printable(name) + " needs a value");
    return setOption(options, name, equals == std::string_view::npos ? args[++i] : word.substr(equals + 1));
}

Result checkLinkOptions(const LinkOptions& options)
{
    if (options.haveBbs && options.haveVia) return refusal("give --bbs or --via, not both");
    if (options.quiet && options.verbose) return refusal("give --quiet or --verbose, not both");
    if (options.haveAgw && (options.haveBbs || options.haveVia))
        return refusal(std::string("give --agw or ") + (options.haveBbs ? "--bbs" : "--via") + ", not both");
    if (!options.haveAgw && (!options.bbsCall.empty() || !options.digipeaters.empty()))
        return refusal("--bbs-call and --digi go with --agw HOST:PORT");
    if (options.haveAgw && options.bbsCall.empty()) return refusal("give the board's AX.25 call with --bbs-call CALL");
    // The modem puts the call into every frame's address field.
    if (options.haveAgw && !options.call.empty() && !parseAx25Call(options.call))
        return refusal("--call " + printable(options.call) +
                       " is not an AX.25 call sign (1 to 6 letters and figures, then -SSID from 0 to 15 if any): the "
                       "modem cannot send it");
    if (options.dryRun) return {};
    if (!options.haveBbs && !options.haveVia && !options.haveAgw)
        return refusal("give the board with --bbs HOST[:PORT], --via COMMAND or --agw HOST:PORT");
    if (options.call.empty()) return refusal("give your call sign with --call CALL");
    return {};
}

namespace {

constexpr std::size_t maxPasswordBytes = 256;

Result cannotReadPasswordFile(const std::string& path, const Result& failure)
{
    Result failed = failure;
    if (failed.error == ENODEV && failed.words.empty()) failed.words = "it is not a plain file";
    return failedTo(failed, "read the password file", path);
}

// The first line of the file `path`, read no further than a line of
// maxPasswordBytes can reach. A FIFO or a device would block the open or
// the read past every time limit: only a plain file is read.
Result readPasswordLine(const FileEdge& disk, const std::string& path, std::string& line)
{
    int fd = -1;
    if (Result opened = openPlainFileForReading(disk, path, fd); !opened.ok())
        return cannotReadPasswordFile(path, opened);
    char buffer[maxPasswordBytes + 2];
    std::size_t size = 0;
    Result read;
    while (read.ok() && size < sizeof buffer && std::memchr(buffer, '\n', size) == nullptr) {
        std::size_t n = 0;
        read = readSome(disk, fd, buffer + size, sizeof buffer - size, n);
        if (n == 0) break;
        size += n;
    }
    (void)closeFile(disk, fd);
    if (!read.ok()) return cannotReadPasswordFile(path, read);
    const char* end = static_cast<const char*>(std::memchr(buffer, '\n', size));
    line.assign(buffer, end == nullptr ? size : static_cast<std::size_t>(end - buffer));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxPasswordBytes)
        return refusal("the first line of the password file " + printable(path) + " is longer than " +
                       std::to_string(maxPasswordBytes) + " bytes");
    if (line.empty() && size == 0) return refusal("cannot read the password file " + printable(path) + ": it is empty");
    return {};
}

}  // namespace

// A run that holds a password writes no core file that would keep a copy of it.
static void keepOutOfCoreFiles() { (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

Result readPassword(const FileEdge& disk, const LinkOptions& options, std::optional<std::string>& password)
{
    if (options.passwordFile.empty()) {
        const char* fromEnvironment = std::getenv(passwordVariable);
        if (fromEnvironment == nullptr || *fromEnvironment == '\0') return {};
        keepOutOfCoreFiles();
        password = fromEnvironment;
    } else {
        keepOutOfCoreFiles();
        std::string line;
        if (Result read = readPasswordLine(disk, options.passwordFile, line); !read.ok()) return read;
        password = line;
    }
    if (password && password->size() > maxPasswordBytes)
        return refusal("the password is longer than " + std::to_string(maxPasswordBytes) + " bytes");
    if (password && holdsControlCode(*password)) return refusal("the password holds a control byte");
    return {};
}

std::string boardLogName(const LinkOptions& options)
{
    return options.haveVia ? options.via : boardName(options);
}

std::string_view linkKindName(const LinkOptions& options)
{
    if (options.haveAgw) return "agw";
    return options.haveVia ? "command" : "telnet";
}

std::string boardName(const LinkOptions& options)
{
    if (options.haveVia) return "the command \"" + printable(options.via) + "\"";
    if (options.haveAgw) {
        const bool v6 = options.agwHost.find(':') != std::string::npos;
        const std::string modem = printable(v6 ? "[" + options.agwHost + "]" : options.agwHost) + ":" + options.agwPort;
        const std::string via = options.digipeaters.empty() ? "" : " via " + printableCalls(options.digipeaters);
        return options.bbsCall + via + " (through the modem at " + modem + ")";
    }
    const bool v6 = options.host.find(':') != std::string::npos;
    return printable(v6 ? "[" + options.host + "]" : options.host) + ":" + options.port;
}

std::optional<LinkTarget> linkTargetOf(const LinkOptions& options)
{
    if (options.haveVia) return CommandTarget{options.via};
    if (options.haveAgw) {
        const std::optional<std::string> call = parseAx25Call(options.call);
        if (!call) return std::nullopt;
        return AgwTarget{options.agwHost, options.agwPort, AgwPath{*call, options.bbsCall, options.digipeaters}};
    }
    if (options.haveBbs) return TelnetTarget{options.host, options.port};
    return std::nullopt;
}

Result openBoardLink(BoardLink& link, const LinkOptions& options, const volatile std::sig_atomic_t* stop)
{
    const std::optional<LinkTarget> target = linkTargetOf(options);
    if (!target) return refusal("no link to the board is named (or its call is no AX.25 call)");
    const int timeoutMs = options.timeoutSeconds * 1000;
    if (const auto* command = std::get_if<CommandTarget>(&*target)) return startCommandLink(link, command->command);
    if (const auto* agw = std::get_if<AgwTarget>(&*target))
        return connectAgwLink(link, agw->host, agw->port, agw->path, timeoutMs, stop);
    const auto& telnet = std::get<TelnetTarget>(*target);
    return connectTcpLink(link, telnet.host, telnet.port, timeoutMs, stop);
}

std::string connectError(const Result& result, const LinkOptions& options)
{
    if (result.kind == ResultKind::interrupted) return "interrupted";
    if (result.kind == ResultKind::timedOut)
        return "cannot connect to " + boardName(options) + ": no answer within " +
               std::to_string(options.timeoutSeconds) + " seconds";
    if (result.error == EHOSTUNREACH && !options.haveVia)
        return "cannot connect to " + boardName(options) + ": unknown host or no route to it";
    // The link's own words for its failures (the modem's, the telnet layer's).
    if (result.kind == ResultKind::refused) return "cannot connect to " + boardName(options) + ": " + printable(result.words);
    if (result.kind == ResultKind::closed)
        return "cannot connect to " + boardName(options) + ": " + (options.haveAgw ? "the modem" : "the other end") +
               " closed the connection";
    return "cannot connect to " + boardName(options) + ": " + result.reason();
}

std::string sessionEndText(const SessionReport& report, const LinkOptions& options, std::string_view command)
{
    const std::string stopped = ": the " + std::string(command) + " stopped";
    const std::string detail = report.detail.empty() ? std::string() : ": " + report.detail;
    switch (report.end) {
    case SessionEnd::loggedOff: return {};
    case SessionEnd::loginRefused: return "login refused by " + boardName(options) + detail;
    case SessionEnd::passwordMissing:
        return "the board asks for a password: give it with --password-file PATH or in TARVO_BBS_PASSWORD";
    case SessionEnd::linkLost:
        return "the link to " + boardName(options) + " was lost" + (report.detail.empty() ? "" : " " + report.detail);
    case SessionEnd::timedOut:
        return "timed out: the board did not answer for " + std::to_string(options.timeoutSeconds) + " seconds";
    case SessionEnd::interrupted: return "interrupted";
    case SessionEnd::failed: return "the link to " + boardName(options) + " failed" + detail;
    case SessionEnd::flooded:
        return "the board sent more than " + std::to_string(maxAnswerBytes / 1024 / 1024) +
               " MiB without the answer awaited" + stopped;
    case SessionEnd::outOfStep:
        return "the board answered a question that was not asked (a repeat?)" + stopped + " there, with nothing more sent";
    case SessionEnd::sizeRuleWrong:
        return "the board confirmed every message so far with another size than sent: the way sizes are counted "
               "does not fit this board (see the board setting)" + stopped + ", and nothing more was killed";
    }
    return {};
}
