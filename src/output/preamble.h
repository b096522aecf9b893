// The preamble line of a message and its check (the word count).
#pragma once

#include "console/run.h"

#include <ctime>
#include <optional>
#include <string>

#include "workspace/workspace.h"

int countCheck(const Workspace& ws);

// The precedence as the preamble writes it: as entered, with its blank,
// but EMERGENCY in full for E.
std::string precedenceText(const Workspace& ws);

// True when the text holds an ARL text: the check then carries ARL, whatever
// the operator's habit at the setup.
bool textHoldsArl(const Workspace& ws);
// What the preview says when the text brings the ARL the operator's habit
// (no ARL at the setup) would not: the text decides, message by message.
std::optional<std::string> arlNote(const Workspace& ws);

// The preamble for the clock reading `now`: number, precedence, handling,
// station of origin, ARL, check, place of origin, time and date filed.
std::string buildPreamble(const Workspace& ws, std::timespec now);
// The same, reading the clock once.
std::string buildPreamble(Run& run, const Workspace& ws);
