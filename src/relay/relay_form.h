// Relay mode's forms: the preamble of a received radiogram in the order it
// is copied, and the relaying operator's two notes. Drawn and entered as the
// header form is (label, value, the same field entry; carriage return as
// the first key passes a field); a value the rules refuse sounds the error
// chirp and the field is entered again with its old value.
#pragma once

#include "console/run.h"

#include "workspace/workspace.h"

void runPreambleForm(Run& run, Workspace& ws);
void runOperatorNotesForm(Run& run, Workspace& ws);
