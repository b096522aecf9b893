// The received and sent boxes of the form, filled from the station's
// traffic log where it knows the message: received from the board a
// pickup took it from or the station a relay copied it from, sent to the
// board that confirmed it. Pure: the record and the log's lines in.
#pragma once

#include <string_view>
#include <vector>

#include "printout/radiogram_form.h"
#include "reading/message_reader.h"
#include "traffic/traffic_log.h"

// A box for an act logged at `utcStamp` (ISO 8601, UTC:
// "2027-01-03T09:05:41Z"), its date and time as a radiogram writes them:
// "JAN 3", "0905Z". A stamp that is none leaves date and time blank.
[[nodiscard]] HandlingBox handlingBoxAt(std::string_view station, std::string_view utcStamp);

// The log's lines of `record`: those with its bulletin id, or with its
// station of origin, number, time and date filed. The latest received or
// relayed-in line fills `form.received`, the latest sent line `form.sent`;
// a box the log does not know stays as it was.
void fillHandlingBoxes(RadiogramForm& form, const FileRecord& record, const std::vector<traffic::Entry>& log);
