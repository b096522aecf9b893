#include "console/renderer.h"

void renderFrame(ScreenModel&, TerminalView&, std::string&) {}
std::string terminalEnterSequence() { return {}; }
std::string terminalLeaveSequence() { return {}; }
std::string_view cp437Glyph(uint8_t) { return " "; }
