#include "form/field_entry.h"

FieldEntryOutcome readFieldEntry(Workspace&, FieldEntryState&) { return FieldEntryOutcome::kept; }
