// What the preview shows and a save writes: in the normal mode the record
// with the operator's own preamble; in relay mode the record with the
// preamble as received, the check a relaying station sends on and the
// operator's notes, and the line that compares the check with the text.
#pragma once

#include "console/run.h"

#include <optional>
#include <string>
#include <vector>

#include "radiogram/message_record.h"
#include "workspace/workspace.h"

struct ShownMessage {
    MessageRecord record;
    std::vector<std::string> preview;
    std::string checkComparison;  // relay mode only
    std::optional<std::string> arlNote;  // normal mode: ARL put in the check against the operator's habit
};

// Reads the clock once (normal mode).
ShownMessage buildShownMessage(Run& run, const Workspace& ws);
