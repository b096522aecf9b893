// What a save leaves beside the message file: its line in the station's
// traffic log (originated, originated again, or relayed in), and the next
// message number kept for the next run; and the preview's warning for a
// number the station used already this year.
#pragma once

#include "console/run.h"

#include <optional>
#include <string>

#include "radiogram/message_record.h"
#include "workspace/workspace.h"

// Logs the save of `record`, which is in the message file already. Empty
// when the line is on disk (or the run keeps no log), else why not.
[[nodiscard]] std::string logSave(Run& run, const Workspace& ws, const MessageRecord& record);

// Keeps the number the next message takes for the next run.
void keepNextNumber(Run& run, const Workspace& ws);

// "Warning: number 7 used already on 2027-01-02" when the log holds a
// message of this station with the record's number this year.
[[nodiscard]] std::optional<std::string> reusedNumberWarning(Run& run, const Workspace& ws, const MessageRecord& record);
