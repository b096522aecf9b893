// Entry of one header field, key by key, on its row of the header form.
#pragma once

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

FieldEntryOutcome readFieldEntry(Workspace& ws, FieldEntryState& state);
