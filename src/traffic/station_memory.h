// What the station's setup kept from the last run: the answers (call sign,
// message file, ARL answer, place of origin) and the next message number
// with its year, in a small `key = value` file in the state directory.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "edges/file_edge.h"

namespace traffic {

struct KeptSetup {
    std::string call;
    std::string file;
    std::string arl;    // "Y" or "N"
    std::string place;
    int nextNumber = 0;  // 0: none kept
    std::string year;    // the year the number belongs to
};

[[nodiscard]] std::string formatKeptSetup(const KeptSetup& kept);
[[nodiscard]] KeptSetup parseKeptSetup(std::string_view text);

// setup in the state directory; empty when there is none.
[[nodiscard]] std::string keptSetupPath();

// A missing file keeps nothing and is no failure.
Result readKeptSetup(const FileEdge& disk, const std::string& path, KeptSetup& kept);
// Replaces the file whole (a temporary file, synced, renamed over it).
Result writeKeptSetup(const FileEdge& disk, const std::string& path, const KeptSetup& kept);

}  // namespace traffic
