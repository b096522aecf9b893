#include "board/command_front.h"

#include <algorithm>
#include <string_view>

std::optional<ExitStatus> beginBoardCommand(std::span<const char* const> args, const BoardCommandWords& words,
                                     const ParseBoardOptions& parse, std::optional<std::string>& password,
                                     std::FILE* out, std::FILE* err)
{
    if (std::any_of(args.begin(), args.end(), [](const char* arg) { return std::string_view(arg) == "--help"; })) {
        std::fprintf(out, "%s%s", words.usage, words.help);
        return words.helped;
    }
    ParsedSettings settings;
    if (const Result loaded = loadSettings(settings); !loaded.ok()) {
        std::fprintf(err, "%s: %s\n", words.name, loaded.describe().c_str());
        return words.refused;
    }
    const LinkOptions* link = nullptr;
    if (const std::string error = parse(settings, link); !error.empty()) {
        std::fprintf(err, "%s: %s\n%s", words.name, error.c_str(), words.usage);
        return words.refused;
    }
    if (const Result read = readPassword(*link, password); !read.ok()) {
        std::fprintf(err, "%s: %s\n", words.name, read.describe().c_str());
        return words.refused;
    }
    return std::nullopt;
}
