// What many test suites need around real files: a scratch directory,
// removed with everything in it at the end, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// A fresh directory under /tmp named after `pattern` (which ends in XXXXXX).
// With `openToAll` anyone may enter it, for tests that drop privileges.
struct ScratchDir {
    std::filesystem::path path;
    explicit ScratchDir(std::string pattern = "/tmp/tarvo-file-XXXXXX", bool openToAll = true)
    {
        path = mkdtemp(pattern.data());
        if (openToAll) std::filesystem::permissions(path, std::filesystem::perms(0755));
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// The file's bytes, or nothing when it cannot be read.
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's content with `bytes`.
inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
