// Helpers for tests of the ends of a run: an end hook that shows the final
// screen on standard error for a death test's pattern, and a scratch
// directory for real message files.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "console/fatal.h"
#include "model/screen.h"
#include "console/console.h"

// Prints every row that is not blank as "R<row>:<text>" (trailing blanks
// cut), one a line, then ends the process with the status.
[[noreturn]] inline void printScreenAndExit(int status)
{
    std::string out;
    for (int r = 1; r <= screenRows; ++r) {
        std::string text = rowText(screenModel(), r);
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

// A fresh directory that anyone may enter (tests drop privileges in it).
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir()
    {
        char name[] = "/tmp/tarvo-file-XXXXXX";
        path = mkdtemp(name);
        std::filesystem::permissions(path, std::filesystem::perms(0755));
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
