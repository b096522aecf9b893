#include "console/renderer.h"

void renderFrame(ScreenModel&, TerminalView&, std::string&) {}
std::string terminalEnterSequence() { return {}; }
std::string terminalLeaveSequence() { return {}; }
