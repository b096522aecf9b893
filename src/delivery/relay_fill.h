// A picked-up message brought into relay mode: its preamble into the
// received preamble's fields, its addressee, text and signature into the
// header and the text lines, as an operator copying it would type them.
#pragma once

#include <string>

#include "delivery/inbox_message.h"
#include "workspace/workspace.h"

namespace delivery {

// Empty when the message fits; otherwise why not (a text longer than the
// editor's lines).
[[nodiscard]] std::string fillRelay(const InboxMessage& message, Workspace& ws);

}  // namespace delivery
