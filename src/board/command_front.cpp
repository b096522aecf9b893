#include "board/command_front.h"

#include <algorithm>
#include <string_view>

std::optional<ExitStatus> beginBoardCommand(std::span<const char* const> args, const BoardCommandWords& words,
                                            const FileEdge& disk,
                                     const ParseBoardOptions& parse, std::optional<std::string>& password,
                                     std::FILE* out, std::FILE* err)
{
    if (std::any_of(args.begin(), args.end(), [](const char* arg) { return std::string_view(arg) == "--help"; })) {
        std::fprintf(out, "%s%s", words.usage, words.help);
        return words.helped;
    }
    ParsedSettings settings;
    if (const Result loaded = loadSettings(disk, settings); !loaded.ok()) {
        std::fprintf(err, "%s: %s\n", words.name, loaded.describe().c_str());
        return words.refused;
    }
    const LinkOptions* link = nullptr;
    if (const Result parsed = parse(settings, link); !parsed.ok()) {
        std::fprintf(err, "%s: %s\n%s", words.name, parsed.describe().c_str(), words.usage);
        return words.refused;
    }
    if (const Result read = readPassword(disk, *link, password); !read.ok()) {
        std::fprintf(err, "%s: %s\n", words.name, read.describe().c_str());
        return words.refused;
    }
    return std::nullopt;
}

void startSessionProgress(ProgressLine& progress, const char* command, const LinkOptions& options, std::FILE* err)
{
    startProgress(progress, command, err, !options.quiet && !options.verbose, !options.quiet);
}

Result openLinkShown(BoardLink& link, const LinkOptions& options, ProgressLine& progress,
                     const volatile std::sig_atomic_t* stop)
{
    const std::string board = boardName(options);
    setProgressStep(progress, "connecting to " + board);
    if (options.haveAgw) setLinkWait(progress, board + " to answer the connect");
    else if (options.haveVia) setLinkWait(progress, "the command to start");
    else setLinkWait(progress, board + " to accept the connection");
    Result opened = openBoardLink(link, options, stop);
    if (opened.ok()) {
        setProgressStep(progress, "connected, logging in");
        setLinkWait(progress, "the board's login prompt");
    }
    return opened;
}

std::function<void(std::string_view)> progressSteps(ProgressLine& progress)
{
    return [&progress](std::string_view step) {
        setLinkWait(progress, {});
        setProgressStep(progress, step);
    };
}
