// The reader and the rules moved to reading/; this keeps the send
// command's include working until it names them there.
#pragma once

#include "reading/message_reader.h"
#include "reading/message_rules.h"
