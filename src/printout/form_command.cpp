// The form command: its command line, the message file read through the
// reader every command shares, the message picked by its position and its
// page written out.
#include "printout/form_command.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "board/settings.h"
#include "edges/file_edge.h"
#include "printout/handling_boxes.h"
#include "base/result.h"
#include "base/usage_error.h"
#include "radiogram/text_rules.h"
#include "printout/radiogram_form.h"
#include "printout/radiogram_page.h"
#include "reading/message_reader.h"
#include "traffic/traffic_file.h"

namespace {

constexpr const char* formHelpText =
    "Usage: tarvo form FILE N [-o PATH]\n"
    "\n"
    "Writes message N of FILE (a message file, its archive or an inbox; N as\n"
    "`tarvo list FILE` numbers them) as the radiogram form: one HTML page to\n"
    "print on A4 or Letter, with no script and nothing fetched.\n"
    "\n"
    "  -o PATH   write the page to PATH instead of standard output\n"
    "\n"
    "Exit status: 0 written, 1 the page could not be written, 2 wrong command\n"
    "line, a file that cannot be read or no message N.\n";

struct FormOptions {
    std::string file;
    std::size_t position = 0;
    std::optional<std::string> output;
};

// The problem with the command line, empty when it is right.
std::string parseFormOptions(std::span<const char* const> args, FormOptions& options)
{
    std::vector<std::string_view> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        if (word == "-o") {
            if (i + 1 == args.size()) return "form: " + missingArgumentProblem("-o");
            if (options.output) return "form: -o given twice";
            options.output = args[++i];
        } else if (word.size() > 1 && word.starts_with('-')) {
            return "form: " + unknownArgumentProblem(word);
        } else {
            operands.push_back(word);
        }
    }
    if (operands.empty()) return "form: missing file operand";
    if (operands.size() == 1) return "form: missing message position after '" + printable(operands[0]) + "'";
    if (operands.size() > 2) return "form: extra operand '" + printable(operands[2]) + "'";
    const std::optional<int> position = parseSmallNumber(operands[1]);
    if (!position || *position == 0)
        return "form: '" + printable(operands[1]) + "' is no message position (1 for the first, as tarvo list shows)";
    options.file = operands[0];
    options.position = static_cast<std::size_t>(*position);
    return {};
}

std::string positionProblem(const std::string& shownName, std::size_t records, std::size_t position)
{
    if (records == 0) return shownName + " holds no message";
    return shownName + " holds " + std::to_string(records) + (records == 1 ? " message" : " messages") +
           ": there is no message " + std::to_string(position);
}

// The station's traffic log, for the received and sent boxes. A settings
// file that cannot be read leaves the defaults, as for the check; a log
// that cannot be read is said, and the boxes stay blank.
std::vector<traffic::Entry> stationLog(const FileEdge& disk, std::FILE* err)
{
    ParsedSettings settings;
    if (!loadSettings(disk, settings).ok()) settings = ParsedSettings{};
    const std::string path = traffic::logPathFor(settingPath(settings, "log"));
    traffic::LogView view;
    if (path.empty()) return {};
    if (const Result read = traffic::loadLog(disk, path, view); !read.ok()) {
        std::fprintf(err, "tarvo form: %s; the received and sent boxes stay blank\n",
                     failedTo(read, "read the traffic log", path).describe().c_str());
        return {};
    }
    return std::move(view.entries);
}

bool sameFile(const FileEdge& disk, const struct stat& file, const std::string& path)
{
    struct stat other {};
    return lookUp(disk, path, Links::follow, other).ok() && other.st_dev == file.st_dev && other.st_ino == file.st_ino;
}

// Writes the page and flushes it: the failure when it did not all go.
Result writePage(std::FILE* to, const std::string& page)
{
    errno = 0;
    const bool written = std::fwrite(page.data(), 1, page.size(), to) == page.size();
    if (std::fflush(to) == 0 && written && !std::ferror(to)) return {};
    return Result{errno != 0 ? errno : EIO};
}

}  // namespace

ExitStatus runFormCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out, std::FILE* err)
{
    for (const char* arg : args) {
        if (std::string_view(arg) != "--help") continue;
        std::fputs(formHelpText, out);
        return ExitStatus::success;
    }
    FormOptions options;
    if (const std::string problem = parseFormOptions(args, options); !problem.empty()) {
        std::fputs(usageErrorText(problem).c_str(), err);
        return ExitStatus::usage;
    }
    std::string bytes;
    struct stat identity {};
    if (const Result read = readWholeFile(disk, options.file, bytes, identity); !read.ok()) {
        std::fprintf(err, "tarvo form: %s\n", failedTo(read, "read", options.file).describe().c_str());
        return ExitStatus::usage;
    }
    const MessageFileView view = readMessageFile(std::string_view(bytes));
    if (options.position > view.records.size()) {
        std::fprintf(err, "tarvo form: %s\n",
                     positionProblem(printable(options.file), view.records.size(), options.position).c_str());
        return ExitStatus::usage;
    }
    const FileRecord& record = view.records[options.position - 1];
    RadiogramForm form = formOfRecord(record);
    fillHandlingBoxes(form, record, stationLog(disk, err));
    const std::string page = radiogramPage(form);
    // Writing the page over the message file would lose its messages.
    if (options.output && S_ISREG(identity.st_mode) && sameFile(disk, identity, *options.output)) {
        std::fprintf(err, "tarvo form: %s is the message file itself; the page goes to another file\n",
                     printable(*options.output).c_str());
        return ExitStatus::usage;
    }
    const Result written = options.output ? failedTo(writeWholeFile(disk, *options.output, page), "write", *options.output)
                                          : failedTo(writePage(out, page), "write the page", "");
    if (written.ok()) return ExitStatus::success;
    std::fprintf(err, "tarvo form: %s\n", written.describe().c_str());
    return ExitStatus::failure;
}
