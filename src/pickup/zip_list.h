// The zips a station picks up: `--zip 45000,452*`. Each item goes to the
// board inside a listing command, so only two forms are taken: five
// figures, or three or four figures and a '*' (a bare '*' or a short
// prefix would take a whole region's traffic).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

struct ZipItem {
    std::string text;     // as given: "45000" or "452*"
    bool prefix = false;  // ends in '*'
};

struct ParsedZipList {
    std::vector<ZipItem> items;  // in the order given, each once
    Result error;                // ok when the list is right
};

[[nodiscard]] ParsedZipList parseZipList(std::string_view list);

// True when the To field `to` of a listed message is one the item asks for.
[[nodiscard]] bool zipItemMatches(const ZipItem& item, std::string_view to);
