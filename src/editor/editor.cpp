#include "editor/editor.h"

void runTextEditor(Workspace&) {}
void drawEditorLegend() {}
void showCursorStatus(const Workspace&) {}
void waitEditorKey(Workspace&) {}
void handlePlainKey(Workspace&) {}
void handleExtendedKey(Workspace&) {}
