// The options of the pickup command: the inbox, the zips, --keep and the
// options every board command shares, over the settings file's defaults.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "board/link_options.h"
#include "board/settings.h"
#include "pickup/zip_list.h"

struct PickupOptions {
    std::string inbox;
    LinkOptions link;
    std::vector<ZipItem> zips;
    std::vector<std::string> areas;  // the areas setting (--areas): JNOS's message areas to look in
    bool keep = false;
};

struct ParsedPickupOptions {
    PickupOptions options;
    Result error;  // ok when the command line is right
};

// The words after "pickup". A password on the command line is refused.
[[nodiscard]] ParsedPickupOptions parsePickupOptions(std::span<const char* const> args,
                                                     const ParsedSettings& settings = ParsedSettings{});
