// `tarvo check` and `tarvo list`: read each file whole, run the reader and
// the rules over it, print the findings or the overview.
#include "check/check_command.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "check/message_reader.h"
#include "check/text_rules.h"
#include "model/radiogram.h"
#include "model/usage_error.h"

namespace {

// The whole file in `bytes`, or false with the reason in `error`.
[[nodiscard]] bool readWholeFile(const char* name, std::string& bytes, std::string& error)
{
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    constexpr std::size_t chunk = 1 << 20;
    std::size_t size = 0;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size) + chunk);
    for (;;) {
        if (bytes.size() < size + chunk) bytes.resize(size + chunk);
        const ssize_t got = ::read(fd, bytes.data() + size, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(size);
    return true;
}

std::string counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

[[nodiscard]] int finishOutput(std::FILE* out, std::FILE* err, int status)
{
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "tarvo: cannot write the output: %s\n", std::strerror(errno));
        return checkUsageOrRead;
    }
    return status;
}

struct FileSummary {
    std::size_t messages = 0;
    std::size_t logOffs = 0;
    std::size_t errors = 0;
    std::size_t warnings = 0;
};

FileSummary summarize(const MessageFileView& file, const std::vector<Finding>& findings)
{
    FileSummary summary;
    summary.messages = file.records.size();
    for (const FileItem& item : file.items)
        if (item.kind == ItemKind::logOff) ++summary.logOffs;
    for (const Finding& finding : findings)
        ++(finding.severity == Severity::error ? summary.errors : summary.warnings);
    return summary;
}

void printFindings(std::FILE* out, const std::string& name, const MessageFileView& file, const std::vector<Finding>& findings)
{
    for (const Finding& finding : findings)
        std::fprintf(out, "%s:%d: %s: %s\n", name.c_str(), finding.line,
                     finding.severity == Severity::error ? "error" : "warning", finding.text.c_str());
    const FileSummary s = summarize(file, findings);
    std::fprintf(out, "%s: %s, %s, %s, %s\n", name.c_str(), counted(s.messages, "message", "messages").c_str(),
                 counted(s.logOffs, "log-off line", "log-off lines").c_str(), counted(s.errors, "error", "errors").c_str(),
                 counted(s.warnings, "warning", "warnings").c_str());
}

// The addressee's town without the state and zip the program puts after it.
std::string_view cityOf(const FileRecord& record)
{
    const auto lines = linesOf(record, record.addressee);
    if (lines.empty()) return {};
    std::string_view town = trimmed(lines[std::min<std::size_t>(2, lines.size() - 1)].text);
    std::vector<Word> words = wordsOf(town);
    if (words.size() > 1 && (allDigits(words.back().text) || words.back().text.find('-') != std::string_view::npos)) words.pop_back();
    if (words.size() > 1 && words.back().text.size() == 2 && isLetter(words.back().text[0]) && isLetter(words.back().text[1]))
        words.pop_back();
    if (words.empty()) return {};
    return town.substr(0, words.back().at + words.back().text.size());
}

std::string column(std::string_view text, std::size_t width)
{
    std::string shown = printable(text, width);
    if (shown.size() < width) shown.append(width - shown.size(), ' ');
    return shown;
}

void printListLine(std::FILE* out, std::size_t position, const FileRecord& record, bool hasError)
{
    const Preamble& p = record.preamble;
    int groups = 0;
    for (const FileLine& line : linesOf(record, record.text)) groups += countGroups(line.text);
    const std::string check = std::string(p.arl ? "ARL " : "") + std::string(p.checkText);
    std::fprintf(out, "%5zu %-7s%-10s%-9s%-11s%-3s%-21s%-8s%6d  %s\n", position, column(p.number, 6).c_str(),
                 column(p.precedence, 9).c_str(), column(p.handling, 8).c_str(), column(record.send.to, 10).c_str(),
                 column(record.send.state, 2).c_str(), column(cityOf(record), 20).c_str(), column(check, 7).c_str(),
                 groups, hasError ? "yes" : "no");
}

void printList(std::FILE* out, const MessageFileView& file, const std::vector<Finding>& findings)
{
    std::fprintf(out, "  POS NUMBER PREC      HANDLING ZIP        ST CITY                 CHECK   GROUPS  ERROR\n");
    for (std::size_t r = 0; r < file.records.size(); ++r)
        printListLine(out, r + 1, file.records[r], recordHasError(findings, r));
    for (const FileItem& item : file.items)
        if (item.kind == ItemKind::logOff)
            std::fprintf(out, "log-off line %d: %s\n", item.firstLine, printable(trimmed(item.text)).c_str());
}

}  // namespace

int runCheckCommand(std::span<const char* const> files, std::FILE* out, std::FILE* err)
{
    if (files.empty()) {
        std::fputs(usageErrorText("check: missing file operand").c_str(), err);
        return checkUsageOrRead;
    }
    int status = checkClean;
    for (const char* name : files) {
        const std::string shownName = printable(name);
        std::string bytes;
        std::string error;
        if (!readWholeFile(name, bytes, error)) {
            std::fprintf(err, "tarvo: cannot read %s: %s\n", shownName.c_str(), error.c_str());
            status = checkUsageOrRead;
            continue;
        }
        const MessageFileView file = readMessageFile(bytes);
        const std::vector<Finding> findings = checkMessageFile(file);
        printFindings(out, shownName, file, findings);
        if (status == checkClean && summarize(file, findings).errors > 0) status = checkFoundErrors;
    }
    return finishOutput(out, err, status);
}

int runListCommand(std::span<const char* const> files, std::FILE* out, std::FILE* err)
{
    if (files.size() != 1) {
        const std::string problem = files.empty() ? std::string("list: missing file operand")
                                                  : "list: extra operand '" + shownArgument(files[1]) + "'";
        std::fputs(usageErrorText(problem).c_str(), err);
        return checkUsageOrRead;
    }
    std::string bytes;
    std::string error;
    if (!readWholeFile(files[0], bytes, error)) {
        std::fprintf(err, "tarvo: cannot read %s: %s\n", printable(files[0]).c_str(), error.c_str());
        return checkUsageOrRead;
    }
    const MessageFileView file = readMessageFile(bytes);
    printList(out, file, checkMessageFile(file));
    return finishOutput(out, err, checkClean);
}
