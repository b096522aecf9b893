// `tarvo log` and `tarvo report`: the station's traffic log as columns or
// as stored, and the station activity counts of a month from it.
#pragma once

#include <cstdio>
#include <span>

#include "base/exit_status.h"
#include "edges/file_edge.h"

// Each ends with success, or usage for a wrong command line or a log that
// cannot be read.
ExitStatus runLogCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out, std::FILE* err);
ExitStatus runReportCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out,
                            std::FILE* err);
