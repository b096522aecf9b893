// The send line and the preamble line of a message record, read by their
// words: the program's own layout and the ones traffic handlers write by
// hand or a relaying station passes on. Both the check of a message file
// and the save read them so, and so agree on what a record says. Every part
// is a slice of the line it was read from.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"

// The board's send command, e.g. "ST 45000 @ NTSOH $1234_N0CALL".
struct SendLine {
    std::string_view command;     // as written: ST, SP, SB or S
    std::string_view to;          // the addressee field (the zip for NTS traffic)
    bool hasRoute = false;        // an "@" follows the addressee field
    std::string_view route;       // after "@", e.g. NTSOH
    std::string_view state;       // what follows "NTS" in the route, up to a "."
    bool hasBulletinId = false;   // a "$" word is present
    std::string_view bulletinId;  // after "$"
};

// The preamble line: "7 R HXG N0CALL ARL 9 ANYTOWN OH 0905z/920314", a
// hand-made "NR 7 R N0CALL 10 ANYTOWN OH 0905Z JUL 13", or a relayed one
// with its check corrected ("10/9"). A part that is missing is empty.
struct Preamble {
    std::string_view number;      // without the "NR" before it
    std::string_view precedence;  // "R", "EMERGENCY", "TEST W"...
    std::string_view handling;    // "HXG", "HXB6", "HXB 6"...
    std::string_view station;     // station of origin (more than one word when a call sign had a blank)
    bool arl = false;             // the check (the corrected one, if any) has ARL
    std::string_view checkText;   // the check as written: "10", "ARL 9", "10/9", "ARL 14/ARL 15"
    std::optional<int> check;     // the check as a number (the corrected figure), when it is one
    bool checkJoined = false;     // "ARL5", "ARL-5": ARL and the count written as one word
    std::string_view place;       // place of origin
    std::string_view time;        // "0905z", "1830Z"
    std::string_view date;        // "920314", "JUL 13", "9-18-89"
};

[[nodiscard]] SendLine parseSendLine(std::string_view line);

// A call sign: one word of letters, figures and "/" (W1AW/4).
[[nodiscard]] bool isCallSignText(std::string_view call);

// Precedence and handling as handlers write them. The header form, the
// relay form, the save and the check all hold these fields to these rules.

// "R", "W", "P", "E" or "EMERGENCY", in any case.
[[nodiscard]] bool isPrecedenceWord(std::string_view word);
// A precedence, with "TEST" before it for a drill ("TEST R"); empty passes.
[[nodiscard]] bool isPrecedenceText(std::string_view value);

// A word that opens a handling code: HX and a letter.
[[nodiscard]] bool isHandlingWord(std::string_view word);

// One handling code: its letters after HX (several joined, "HXCE") and the
// figures that belong to the last of them, joined ("HXB12") or apart
// ("HXB 12").
struct HandlingCode {
    std::string_view letters;
    std::string_view number;
};
inline constexpr std::size_t handlingCodesMost = 8;
struct HandlingCodes {
    std::array<HandlingCode, handlingCodesMost> codes{};
    std::size_t count = 0;
    bool wellFormed = true;  // false when a word is neither a code nor the figures of one
};
// "HXB12 HXC", "HXG HXC", "HXB 12": one or more codes.
[[nodiscard]] HandlingCodes parseHandlingCodes(std::string_view handling);
// The same as a yes or no; empty passes.
[[nodiscard]] bool isHandlingText(std::string_view value);

// A line the board takes as a send command (S, SP, ST or SB and a word,
// any case). Inside a record only a full "command to @ route" counts, so
// that a town line such as "ST LOUIS MO" stays part of the message.
[[nodiscard]] bool readsAsSendLine(std::string_view text, bool insideRecord);

// `words` is room for the words of the line, kept from one call to the next.
[[nodiscard]] Preamble parsePreamble(std::string_view line, std::vector<Word>& words);

// A message number: figures, with a fraction the setup may have let in.
[[nodiscard]] bool isMessageNumber(std::string_view number);

// True when the line reads as a preamble: a message number first and a
// check further on.
[[nodiscard]] inline bool readsAsPreamble(const Preamble& preamble)
{
    return isMessageNumber(preamble.number) && !preamble.checkText.empty();
}

// "HHMM" with a Z or not: a time of day.
[[nodiscard]] bool isTimeOfDay(std::string_view time);
// A date as the program ("920314") or a handler ("JUL 1", "9-18-89") writes it.
[[nodiscard]] bool isDateText(std::string_view date);

// NTS traffic: sent with ST, or routed to a state "@ NTSxx".
[[nodiscard]] inline bool isNtsTraffic(const SendLine& send)
{
    return equalsIgnoringCase(send.command, ntsSendCommand) || startsWithIgnoringCase(send.route, ntsRoute);
}

// An operator's note beside the message ("OP NOTE ...", "Operator's note:
// ..."): no part of the addressee, the text or the signature.
[[nodiscard]] bool isOperatorNote(std::string_view line);

// A line of exactly 78 characters is none of these three: it is a text
// line as the program saves it.

// The break between the parts of a radiogram: "BT", "bt", "-BT-", "=BT=".
[[nodiscard]] bool isBreakLine(std::string_view line);
// The end of a radiogram, which is no group of it: "AR", "AR N", "AR SK", "SK".
[[nodiscard]] bool isClosingLine(std::string_view line);
// Any of the three: a line that may be in any case.
[[nodiscard]] bool isNoteOrProsign(std::string_view line);
