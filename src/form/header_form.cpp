#include "form/header_form.h"

void runHeaderForm(Workspace&) {}
