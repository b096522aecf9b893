// Entry of one header field, key by key, on its row of the header form.
#pragma once

#include "console/run.h"

#include <string>

#include "workspace/workspace.h"

struct FieldEntryState {
    int entryKeyCount = 0;
    std::string entryBuffer;
    int oldValueWidth = 0;
};

enum class FieldEntryOutcome { kept, stored, refused };

inline constexpr int fieldValueColumn = 37;
inline constexpr int fieldTypedLimit = 43;  // typed characters that still show in place

// The screen row of header field `field` (1 to 14).
constexpr int fieldRow(int field) { return field + 2; }

// Enters header field ws.cursorRow on its row of the header form.
FieldEntryOutcome readFieldEntry(Run& run, Workspace& ws, FieldEntryState& state);

// Where an entry of the same kind happens on another form: the value it
// stores into, its row, its first column and how many characters may be
// typed. `cursorCol` is where the next typed character goes (the first
// column when the entry starts).
struct FieldPlace {
    std::string& value;
    int row = 0;
    int valueColumn = fieldValueColumn;
    int typedLimit = fieldTypedLimit;
};
FieldEntryOutcome readFieldEntry(Run& run, const FieldPlace& place, int& cursorCol, FieldEntryState& state);
