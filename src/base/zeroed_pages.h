// Zeroed memory for large tables, straight from the system in whole pages:
// pages never touched cost nothing, and a large block is offered huge
// pages, so that lookups all over it miss the processor's address cache
// less and fault in far fewer pages.
#pragma once

#include <cstddef>

struct ZeroedPages {
    void* start = nullptr;  // null when memory ran out
    std::size_t bytes = 0;
    void* mapped = nullptr;  // what was taken from the system, for its return
    std::size_t mappedBytes = 0;
};

[[nodiscard]] ZeroedPages mapZeroedPages(std::size_t bytes);
void unmapZeroedPages(ZeroedPages& pages);
