#include "base/zeroed_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

std::uintptr_t roundedUp(std::uintptr_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

}  // namespace

ZeroedPages mapZeroedPages(std::size_t bytes)
{
    ZeroedPages pages;
    if (bytes == 0) return pages;
    // A block of a huge page or more starts on a huge page's boundary.
    const bool huge = bytes >= hugePage;
    const std::size_t mappedBytes = huge ? roundedUp(bytes, hugePage) + hugePage : bytes;
    void* mapped = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return pages;
    pages.mapped = mapped;
    pages.mappedBytes = mappedBytes;
    pages.bytes = bytes;
    pages.start = mapped;
    if (huge) {
        pages.start = reinterpret_cast<void*>(roundedUp(reinterpret_cast<std::uintptr_t>(mapped), hugePage));
        // Only advice: without huge pages the block works all the same.
        (void)madvise(pages.start, roundedUp(bytes, hugePage), MADV_HUGEPAGE);
    }
    return pages;
}

void unmapZeroedPages(ZeroedPages& pages)
{
    if (pages.mapped != nullptr) (void)munmap(pages.mapped, pages.mappedBytes);
    pages = ZeroedPages{};
}
