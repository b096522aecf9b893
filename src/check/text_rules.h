// The text helpers live in the model; this keeps the send command's
// include working until it names them there.
#pragma once

#include "model/text_rules.h"
