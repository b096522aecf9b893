// Helpers for tests of the ends of a run: the screen the end shows, also on
// standard error for a death test's pattern, the pattern of a report row,
// and (from support/) a scratch directory for real message files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <unistd.h>

#include "console/fatal.h"
#include "screen/screen.h"
#include "console/console.h"
#include "support/scratch_dir.h"

// Every row the end shows (the screen as it stood when the end was
// decided) that is not blank, as "R<row>:<text>" (trailing blanks cut),
// one a line.
inline std::string shownAtTheEnd(const Run& run)
{
    const ScreenModel& shown = runEnding(run) ? run.lastFrame : run.model;
    std::string out;
    for (int r = 1; r <= screenRows; ++r) {
        std::string text = rowText(shown, r);
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) out += "R" + std::to_string(r) + ":" + text + "\n";
    }
    return out;
}

// Whether `text` holds a match of `pattern`, read as a death test reads its
// pattern (POSIX extended, `.` matching line ends too).
inline ::testing::AssertionResult holdsPattern(const std::string& text, const std::string& pattern)
{
    if (std::regex_search(text, std::regex(pattern, std::regex::extended))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no match of \"" << pattern << "\" in:\n" << text;
}

// In a death test's child: writes those rows to standard error for the
// test's pattern and exits with the status the run decided.
[[noreturn]] inline void showEndAndExit(const Run& run)
{
    std::fputs(shownAtTheEnd(run).c_str(), stderr);
    std::fflush(stderr);
    _exit(exitCode(run.end.status));
}

// The pattern of a fatal report row.
inline std::string reportRow(int row, const std::string& message)
{
    return "R" + std::to_string(row) + ":" + message +
           " in module TARVO11  at address [0-9A-F]{4}:[0-9A-F]{4}\nR" + std::to_string(row + 1) +
           ":Hit any key to return to system\n";
}
