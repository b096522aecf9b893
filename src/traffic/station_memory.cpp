#include "traffic/station_memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edges/file_edge.h"
#include "radiogram/text_rules.h"
#include "traffic/traffic_file.h"
#include "traffic/traffic_log.h"

namespace traffic {

namespace {

struct KeptField {
    std::string_view key;
    std::string KeptSetup::*text;
};

constexpr KeptField keptTexts[] = {
    {"call", &KeptSetup::call}, {"file", &KeptSetup::file}, {"arl", &KeptSetup::arl},
    {"place", &KeptSetup::place}, {"year", &KeptSetup::year},
};

}  // namespace

std::string formatKeptSetup(const KeptSetup& kept)
{
    std::string text;
    for (const KeptField& field : keptTexts)
        text += std::string(field.key) + " = " + escapeField(kept.*field.text) + "\n";
    return text + "number = " + std::to_string(kept.nextNumber) + "\n";
}

KeptSetup parseKeptSetup(std::string_view text)
{
    KeptSetup kept;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = line.find(" = ");
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value = unescapeField(line.substr(equals + 3));
        if (key == "number") kept.nextNumber = std::atoi(value.c_str());
        for (const KeptField& field : keptTexts)
            if (field.key == key) kept.*field.text = value;
    }
    if (kept.nextNumber < 1 || kept.nextNumber > 999) kept.nextNumber = 0;
    return kept;
}

std::string keptSetupPath()
{
    const std::string dir = stateDirectory();
    return dir.empty() ? std::string() : dir + "/setup";
}

Result readKeptSetup(const FileEdge& disk, const std::string& path, KeptSetup& kept)
{
    kept = {};
    std::string text;
    if (Result r = readWholeFile(disk, path, text); !r.ok()) return r;
    kept = parseKeptSetup(text);
    return {};
}

Result writeKeptSetup(const FileEdge& disk, const std::string& path, const KeptSetup& kept)
{
    if (path.empty()) return Result{ENOENT};
    if (Result r = makeParentDirectories(disk, path, 0700); !r.ok()) return r;
    std::string temporary = path + ".XXXXXX";
    int fd = -1;
    if (Result r = createTemporary(disk, temporary, fd); !r.ok()) return r;
    Result r = writeAt(disk, fd, formatKeptSetup(kept), 0);
    if (r.ok()) r = syncFile(disk, fd);
    if (Result closed = closeFile(disk, fd); r.ok()) r = closed;
    if (r.ok()) r = renameFile(disk, temporary, path);
    if (!r.ok()) (void)removeFile(disk, temporary);
    return r;
}

}  // namespace traffic
