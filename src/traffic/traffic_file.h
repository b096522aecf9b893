// The traffic log on disk: found in the station's state directory (or
// where the settings put it), read whole, and added to under its lock:
// the lines a caller decides on from what the log holds at that moment
// are appended in one write and synced before the call returns, so that
// the act they stand for is reported only once its line is on disk, and
// two programs writing at once keep every line whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "edges/file_edge.h"
#include "traffic/traffic_log.h"

namespace traffic {

// $XDG_STATE_HOME/tarvo, else ~/.local/state/tarvo; empty when neither
// variable names a directory.
[[nodiscard]] std::string stateDirectory();

// The log: `setting` (the settings file's `log`) when given, else
// traffic.log in the state directory.
[[nodiscard]] std::string logPathFor(std::string_view setting);

// `path` from the root, for a log read from anywhere: a relative path is
// taken from the working directory.
[[nodiscard]] std::string absolutePath(std::string_view path);

// The whole of a file of the station's (the log, an inbox); one that does
// not exist yet reads as empty.
Result readWholeFile(const FileEdge& disk, const std::string& path, std::string& text);

// Reads the log and its entries (missing: none).
Result loadLog(const FileEdge& disk, const std::string& path, LogView& view);

using LinesToAdd = std::function<std::vector<Entry>(const std::vector<Entry>& logged)>;

// Under the log's exclusive lock (held for a moment by each writer): reads
// the log, appends the lines `add` gives for its entries (a new log gets
// its header line first; a last line cut off gets its line end), in one
// write, and syncs. Creates the log and its directory when missing. On a
// failure the log is cut back to what it held.
Result updateLog(const FileEdge& disk, const std::string& path, const LinesToAdd& add);

// Appends `entries` as they are.
Result appendEntries(const FileEdge& disk, const std::string& path, const std::vector<Entry>& entries);

}  // namespace traffic
