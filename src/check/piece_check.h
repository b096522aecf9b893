// The check of a whole file in pieces on several threads: the file is cut
// before lines that open a record whatever stands before them, so that each
// piece reads to the same items as the whole file; the threads find what
// each item shows on its own, and this thread settles the items in file
// order. Memory stays a few pieces, whatever the size of the file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "edges/file_edge.h"
#include "base/result.h"
#include "reading/message_rules.h"

struct PieceCheckCounts {
    std::size_t messages = 0;
    std::size_t logOffs = 0;
};

inline constexpr std::size_t defaultPieceSize = std::size_t{1} << 20;

// Reads the open file `fd` from where it stands to its end and hands the
// findings to `onFindings` in line order, a piece at a time (it may clear
// them). `expectedSize` is about the size of the file. A failed read ends it
// with the system's error.
Result checkInPieces(const FileEdge& disk, int fd, std::size_t expectedSize, PieceCheckCounts& counts,
                     const std::function<void(std::vector<Finding>&)>& onFindings,
                     std::size_t pieceSize = defaultPieceSize);
// The same over bytes in memory.
void checkBytesInPieces(std::string_view bytes, PieceCheckCounts& counts,
                        const std::function<void(std::vector<Finding>&)>& onFindings,
                        std::size_t pieceSize = defaultPieceSize);
