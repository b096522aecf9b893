#include "output/preamble.h"

int countCheck(const Workspace&) { return 0; }
std::string buildPreamble(const Workspace&) { return {}; }
