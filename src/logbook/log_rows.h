// The traffic log as the operator reads it: one aligned row per line, and
// the options the log and report commands share.
#pragma once

#include <cstdio>
#include <string>

#include "base/result.h"
#include "edges/file_edge.h"
#include "traffic/traffic_log.h"

// "2027-01-03 09:05  sent  N0CALL  7  R  45000  ..." with the fields of
// its kind at the end; every text printable.
[[nodiscard]] std::string logRow(const traffic::Entry& entry);
// The column titles over logRow's rows.
[[nodiscard]] std::string logRowTitles();

// The log the settings name (or the default one) and its lines; a log not
// written yet has none. A failure carries the operator's words.
Result readStationLog(const FileEdge& disk, std::string& path, traffic::LogView& view);
