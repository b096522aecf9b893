// The boxed full-screen editor of the 15 text lines.
#pragma once

#include "console/run.h"

#include <string_view>

#include "workspace/workspace.h"

// Screen rows and columns of the text area: text line n is on row n + 1,
// character p of a line in column p + 1.
inline constexpr int editorFirstRow = 2;
inline constexpr int editorLastRow = 16;
inline constexpr int editorFirstCol = 2;
inline constexpr int editorLastCol = 79;

void runTextEditor(Run& run, Workspace& ws);
void drawEditorLegend(Run& run);
void showCursorStatus(Run& run, const Workspace& ws);
void waitEditorKey(Run& run, Workspace& ws);
void handlePlainKey(Run& run, Workspace& ws);
void handleExtendedKey(Run& run, Workspace& ws);
// Types the characters at the cursor, one after the other, as typed keys.
void typeText(Run& run, Workspace& ws, std::string_view text);
