#include "console/line_entry.h"

std::string promptLine() { return {}; }
float promptNumber() { return 0; }
