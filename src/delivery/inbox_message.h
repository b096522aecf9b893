// The messages of an inbox as the delivering station works them: each
// record's parts copied out of the file's bytes, and its state from the
// traffic log (delivered, undeliverable, relayed on, or still new).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reading/message_reader.h"
#include "traffic/traffic_log.h"

namespace delivery {

struct InboxMessage {
    std::size_t position = 0;  // counted from 1, as `tarvo list` counts records
    std::string bid;           // the board's bulletin id, when it gave one
    std::string zip;           // the send line's To field
    std::string routeState;    // what follows NTS in the route
    std::string number, precedence, handling, station, check, place, time, date;
    std::vector<std::string> addressee;  // name, street, town (without the phone)
    std::string phone;                   // the last addressee line when it reads as a phone
    std::vector<std::string> text;       // the text lines, blanks at their ends left off
    std::string signature;
    std::vector<std::string> asReceived;  // every line of the record, send line to "/EX"
    std::string receivedFrom;             // the station of the board's first R: line
    std::string receivedWhen;             // its date and time, "270102/2100Z"
    traffic::Entry logFields;             // the record's fields as a log line holds them
};

// The records of an inbox file that read as radiograms (a preamble and
// an end), in file order.
[[nodiscard]] std::vector<InboxMessage> readInbox(std::string_view bytes);

enum class DeliveryState { fresh, delivered, undeliverable, relayedOn };

[[nodiscard]] std::string_view stateName(DeliveryState state);

// The last act the log holds for the message: a delivered or
// undeliverable line of its bulletin id (or, without one, of its station,
// number and date filed), or a relayed-in line whose inbox id is its id.
[[nodiscard]] DeliveryState stateOf(const InboxMessage& message, const std::vector<traffic::Entry>& logged);

// A log line for an act on the message: its preamble's fields and id.
[[nodiscard]] traffic::Entry entryFor(const InboxMessage& message, std::string_view kind, std::string_view when,
                                      std::string_view how, std::string_view inboxPath);

}  // namespace delivery
