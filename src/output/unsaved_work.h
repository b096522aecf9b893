// Work the operator has not saved: the header and text as they differ from
// the last save (or from the start of the run), and the record a save
// would write for them now, for the recovery file at an abrupt end.
#pragma once

#include "console/run.h"

#include <string>

#include "workspace/workspace.h"

bool hasUnsavedWork(const Workspace& ws);

// Notes the header and text as saved.
void markWorkSaved(Workspace& ws);

// The record's bytes (CR LF after each line) as a save at this moment
// would write them: the clock is read now.
std::string unsavedRecordBytes(Run& run, const Workspace& ws);
