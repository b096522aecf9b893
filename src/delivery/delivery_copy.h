// What the delivering station reads off a message: the duties its handling
// sets, when they fall due, and the delivery copy (addressee, phone, the
// text with every ARL text written out, signature, duties). Pure.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/inbox_message.h"

namespace delivery {

// One duty of each handling code, in words ("HXC: report date and time of
// delivery to the originating station").
[[nodiscard]] std::vector<std::string> handlingDuties(std::string_view handling);

// The filing time of the preamble, UTC. `takenAsUtc` when the time has no
// Z. A date without a year ("JAN 3") is in the year of `now`, or the year
// before when that would put it after `now`.
struct FiledTime {
    std::time_t at = 0;
    bool takenAsUtc = false;
};
[[nodiscard]] std::optional<FiledTime> filedTime(std::string_view time, std::string_view date, std::time_t now);

// The hours of an HXB code, or none.
[[nodiscard]] std::optional<int> cancelHours(std::string_view handling);

// HXB: when the message is to be cancelled, filed time plus the hours.
[[nodiscard]] std::optional<FiledTime> cancelTime(const InboxMessage& message, std::time_t now);

// "2027-01-03 21:05 UTC (16:05 local)", and " (filed time taken as UTC)"
// when the preamble's time had no Z. Local time by the process's zone.
[[nodiscard]] std::string dueText(const FiledTime& due);

// HXF: the next day of the month given by its figures after the filing
// date, "2027-01-15"; empty without figures or a filing date.
[[nodiscard]] std::string holdDate(const InboxMessage& message, std::time_t now);

// What is due for the list: the cancellation, the hold date, or the reply
// owed (HXC, HXD, HXE); empty when nothing is.
[[nodiscard]] std::string dueSummary(const InboxMessage& message, std::time_t now);

// The text's words with each ARL text written out from the ARL table and
// its fill-ins put in its blanks: one word to each blank, the second blank
// taking the words the others leave over ("number 12 to MARY ANN SMITH").
[[nodiscard]] std::string spelledText(const std::vector<std::string>& text);

// The phone's figures in groups: "513-555-0100" (3-3-4), "555-0100"; as
// written when it has another count of figures.
[[nodiscard]] std::string phoneGroups(std::string_view phone);

// The delivery copy's lines, none wider than `width`.
[[nodiscard]] std::vector<std::string> deliveryCopy(const InboxMessage& message, std::time_t now,
                                                    std::size_t width = 78);

// `text` broken at blanks into lines of at most `width`.
[[nodiscard]] std::vector<std::string> wrapped(std::string_view text, std::size_t width);

}  // namespace delivery
