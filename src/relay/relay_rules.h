// The rules a received preamble is held to as it is typed in, and how the
// relay record's own lines are made of it: the preamble line, the check a
// relaying station sends on (received, or received/counted) and the
// operator's notes. Pure: texts in, texts out.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "radiogram/record_lines.h"
#include "workspace/workspace.h"

// The most characters each field takes as typed (index 0 unused).
inline constexpr std::array<int, relayFieldCount + 1> relayTypedLimits = {0, 9, 14, 12, 10, 13, 30, 5, 12, 70, 70, 40};

// True when `value` (without the blanks around it) may stand in `field`:
// the rule below for the fields that have one.
[[nodiscard]] bool isRelayFieldValue(RelayField field, std::string_view value);

// What a field takes, in a few words for the form's bottom row when it
// refuses a value; empty for a field that refuses nothing.
[[nodiscard]] std::string_view relayFieldRule(RelayField field);

// A number copied with "NR" before it ("NR 207", "NR207"): the number
// alone; nothing when the value is not so.
[[nodiscard]] std::optional<std::string_view> numberAfterNr(std::string_view value);

// Each takes a field's value without its trailing blank; an empty value
// passes (a field may stay empty).
[[nodiscard]] bool isMessageNumberText(std::string_view value);  // figures only
// Precedence and handling: isPrecedenceText and isHandlingText (record_lines.h).
[[nodiscard]] bool isCheckText(std::string_view value);          // 10, ARL 5, 10/9, 5/ARL 5, ARL 14/ARL 15
[[nodiscard]] bool isPlaceText(std::string_view value);          // no comma

// The received check against the groups the text holds now and whether it
// holds an ARL text: the received check is kept as it came, and what the
// text counts now goes after a slash when they differ ("9/ARL 10").
struct CheckComparison {
    std::string received;  // as typed, trimmed; empty when none was received
    int counted = 0;
    bool differs = false;  // the count is not the check's last figure
    std::string saved;     // what the preamble carries: "10", "10/9", ...
};
[[nodiscard]] CheckComparison compareCheck(std::string_view received, int counted, bool arlText);

// One line for the preview: the count, the received check beside it,
// whether they differ and what will be saved; nothing is said of a save
// for a record that cannot be saved as it stands.
[[nodiscard]] std::string checkComparisonText(const CheckComparison& comparison, bool savable = true);

// The preamble as received, the fields joined by one blank, with `check`
// in place of the received check. Empty fields leave no gap.
[[nodiscard]] std::string relayPreambleLine(const RelayState& relay, std::string_view check);

// "OP NOTE " and the note, or nothing for an empty note.
[[nodiscard]] std::optional<std::string> operatorNoteLine(const std::string& note);

// True when a preamble field or a note holds something.
[[nodiscard]] bool hasRelayEntries(const RelayState& relay);
