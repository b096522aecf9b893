// The delivery mode: the inbox's messages in a list with their state and
// what is due, a message's delivery copy and the radiogram as received,
// marking it delivered or undeliverable in the traffic log, and the
// service reply to the station of origin through the preview and save.
#pragma once

#include <cstddef>
#include <string>

#include "console/run.h"
#include "workspace/workspace.h"

// Works the inbox until the operator leaves; gives the position of a
// message to relay on (the relay key), or 0.
std::size_t runDeliveryMode(Run& run, Workspace& ws, const std::string& inboxPath);
