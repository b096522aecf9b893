// The boxed full-screen editor of the 15 text lines.
#pragma once

#include "shell/workspace.h"

void runTextEditor(Workspace& ws);
void drawEditorLegend();
void showCursorStatus(const Workspace& ws);
void waitEditorKey(Workspace& ws);
void handlePlainKey(Workspace& ws);
void handleExtendedKey(Workspace& ws);
