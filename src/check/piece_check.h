// The check of a whole file in pieces on several threads: the file is cut
// before lines that open a record whatever stands before them, so that each
// piece reads to the same items as the whole file; the threads find what
// each item shows on its own, this thread settles the items in file
// order, and the threads again turn the settled findings into the
// caller's text. Memory stays a few pieces, whatever the size of the file.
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

inline constexpr std::size_t defaultPieceSize = std::size_t{1} << 18;

// The findings of one piece of the file once they are settled, and what
// the caller makes of them.
struct PieceFindings {
    // Which of the pieces worked on at once this is, so that the caller can
    // keep room of its own for each.
    std::size_t slot = 0;
    std::size_t firstRecord = 0;    // the records of the file before the piece's first
    std::vector<Finding> findings;  // in line order; a run that may go on into the next piece waits for it
    std::string text;               // what `prepare` wrote
    std::size_t errors = 0;         // and counted
    std::size_t warnings = 0;
};

// What the caller adds to a check in pieces. The first two run on the
// worker threads, so they must only touch the piece they are given and
// what stays unchanged meanwhile; any may be empty.
struct PieceSink {
    // On the calling thread before the first piece: how many pieces are
    // worked on at once (their slots are below it).
    std::function<void(std::size_t pieces)> begin;
    // For each record as it is read: findings of the caller's own about it
    // (lines counted in the piece, first among the findings of their line),
    // and whatever it keeps of the record in its room for the piece.
    std::function<void(const FileRecord&, std::vector<Finding>& own, PieceFindings&)> aboutRecord;
    // For each piece once its findings are settled: the text of them.
    std::function<void(PieceFindings&)> prepare;
    // On the calling thread, piece after piece in file order.
    std::function<void(PieceFindings&)> take;
};

// Reads the open file `fd` from where it stands to its end and hands the
// findings to `sink` piece by piece. `expectedSize` is about the size of
// the file. A failed read ends it with the system's error.
Result checkInPieces(const FileEdge& disk, int fd, std::size_t expectedSize, PieceCheckCounts& counts,
                     const PieceSink& sink, std::size_t pieceSize = defaultPieceSize);
// The same over bytes in memory.
void checkBytesInPieces(std::string_view bytes, PieceCheckCounts& counts, const PieceSink& sink,
                        std::size_t pieceSize = defaultPieceSize);

// The same, the findings handed to `onFindings` in line order on the
// calling thread, a piece at a time (it may clear them).
Result checkInPieces(const FileEdge& disk, int fd, std::size_t expectedSize, PieceCheckCounts& counts,
                     const std::function<void(std::vector<Finding>&)>& onFindings,
                     std::size_t pieceSize = defaultPieceSize);
void checkBytesInPieces(std::string_view bytes, PieceCheckCounts& counts,
                        const std::function<void(std::vector<Finding>&)>& onFindings,
                        std::size_t pieceSize = defaultPieceSize);
