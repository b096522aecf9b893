// Built only by the layer test: a file of the radiogram layer that reaches
// for the shell's header. Its own layer's header is found; the shell's is not.
#include "radiogram/radiogram.h"
#include "shell/menu.h"
