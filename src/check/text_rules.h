// The text helpers live in the model, below the check and the save.
#pragma once

#include "model/text_rules.h"
