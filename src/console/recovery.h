// Unsaved work at an end the operator did not choose (the terminal gone, a
// termination signal, a fatal error): written to a recovery file beside
// the message file rather than lost.
#pragma once

#include "console/run.h"

// Installs what a save would write for the unsaved work.
void setUnsavedWorkSource(Run& run, UnsavedWorkSource source);

// Writes the unsaved work, if any, to a new recovery file and leaves a
// note naming it (or saying why it failed) for standard error once the
// terminal is restored. Only the first call of a run does anything.
void saveUnsavedWork(Run& run);
