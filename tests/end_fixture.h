// Helpers for tests of the ends of a run: an end hook that shows the final
// screen on standard error for a death test's pattern, the pattern of a
// report row, and (from support/) a scratch directory for real message files.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

#include "support/current_run.h"
#include "console/fatal.h"
#include "model/screen.h"
#include "console/console.h"
#include "support/scratch_dir.h"

// Prints every row that is not blank as "R<row>:<text>" (trailing blanks
// cut), one a line, then ends the process with the status.
[[noreturn]] inline void printScreenAndExit(int status)
{
    std::string out;
    for (int r = 1; r <= screenRows; ++r) {
        std::string text = rowText(screenModel(currentRun()), r);
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) out += "R" + std::to_string(r) + ":" + text + "\n";
    }
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
    _exit(status);
}

// The pattern of a fatal report row.
inline std::string reportRow(int row, const std::string& message)
{
    return "R" + std::to_string(row) + ":" + message +
           " in module TARVO11  at address [0-9A-F]{4}:[0-9A-F]{4}\nR" + std::to_string(row + 1) +
           ":Hit any key to return to system\n";
}
