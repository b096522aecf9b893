// The boxed full-screen editor of the 15 text lines.
#pragma once

#include "workspace/workspace.h"

// Screen rows and columns of the text area: text line n is on row n + 1,
// character p of a line in column p + 1.
inline constexpr int editorFirstRow = 2;
inline constexpr int editorLastRow = 16;
inline constexpr int editorFirstCol = 2;
inline constexpr int editorLastCol = 79;

void runTextEditor(Workspace& ws);
void drawEditorLegend();
void showCursorStatus(const Workspace& ws);
void waitEditorKey(Workspace& ws);
void handlePlainKey(Workspace& ws);
void handleExtendedKey(Workspace& ws);
