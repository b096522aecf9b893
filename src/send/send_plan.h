// The plan of every record of a message file, made beside the check: the
// check's threads plan each record as they read it (its id, its lines,
// what holds it back) and, once the check has settled a piece, hold back
// the records it found errors in; this thread hands the plans on in file
// order. Memory stays the bytes of the file and a few pieces of plans.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "send/outgoing.h"

#include "check/piece_check.h"

inline constexpr std::size_t defaultPlanPieceSize = defaultPieceSize / 2;

// The plan of each record of `bytes`, in file order; a record with an
// error of the check is held back with its first error.
[[nodiscard]] std::vector<OutgoingRecord> planFileRecords(std::string_view bytes,
                                                          std::size_t pieceSize = defaultPlanPieceSize);

struct DryRunTally {
    std::size_t records = 0;
    std::size_t heldBack = 0;
};

// Writes to `out` the line of each record of `bytes` as a dry run shows
// it (with the lines it would send), and "  > B" after them when any would
// be sent; nothing under `quiet`, where only the tally is made.
DryRunTally printDryRunPlan(std::string_view bytes, bool quiet, std::FILE* out,
                            std::size_t pieceSize = defaultPlanPieceSize);
