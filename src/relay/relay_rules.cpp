#include "relay/relay_rules.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"

namespace {

// One side of a check: figures, with "ARL " before them in an ARL message.
struct CheckPart {
    bool arl = false;
    int groups = 0;
};

std::optional<CheckPart> parseCheckPart(std::string_view part)
{
    CheckPart parsed;
    if (startsWithIgnoringCase(part, "ARL ")) {
        parsed.arl = true;
        part.remove_prefix(4);
    }
    // More than four figures is no group count (the field holds 13).
    if (!allDigits(part) || part.size() > 4) return std::nullopt;
    for (char ch : part) parsed.groups = parsed.groups * 10 + (ch - '0');
    return parsed;
}

// The received check's two sides (the same twice when it was not corrected
// on the way), and what stands before the slash as written.
struct ReceivedCheck {
    std::string_view original;
    CheckPart last;
};

std::optional<ReceivedCheck> parseCheck(std::string_view check)
{
    const std::size_t slash = check.find('/');
    const std::string_view original = check.substr(0, slash);
    const auto first = parseCheckPart(original);
    if (!first) return std::nullopt;
    if (slash == std::string_view::npos) return ReceivedCheck{original, *first};
    const auto last = parseCheckPart(check.substr(slash + 1));
    if (!last) return std::nullopt;
    return ReceivedCheck{original, *last};
}

std::string groupsText(int groups)
{
    return std::to_string(groups) + (groups == 1 ? " group" : " groups");
}

}  // namespace

bool isRelayFieldValue(RelayField field, std::string_view value)
{
    switch (field) {
    case relayNumber: return isMessageNumberText(value);
    case relayPrecedence: return isPrecedenceText(value);
    case relayHandling: return isHandlingText(value);
    case relayCheck: return isCheckText(value);
    case relayPlace: return isPlaceText(value);
    default: return true;
    }
}

std::string_view relayFieldRule(RelayField field)
{
    switch (field) {
    case relayNumber: return "Number: figures only, at most 6";
    case relayPrecedence: return "Precedence: R, W, P, E or EMERGENCY, with TEST before it for a drill";
    case relayHandling: return "Handling: HX codes, such as HXG, HXB12 HXC or HXB 12";
    case relayCheck: return "Check: the groups, as 10, ARL 5, 10/9 or 5/ARL 6";
    case relayPlace: return "Place of origin: town and state without a comma, such as ANYTOWN OH";
    default: return {};
    }
}

std::optional<std::string_view> numberAfterNr(std::string_view value)
{
    value = trimmed(value);
    if (!startsWithIgnoringCase(value, "NR")) return std::nullopt;
    const std::string_view number = trimmed(value.substr(2));
    if (!allDigits(number)) return std::nullopt;
    return number;
}

bool isMessageNumberText(std::string_view value)
{
    constexpr std::size_t figuresMost = 6;
    return value.empty() || (allDigits(value) && value.size() <= figuresMost);
}

bool isCheckText(std::string_view value)
{
    return value.empty() || parseCheck(value).has_value();
}

bool isPlaceText(std::string_view value)
{
    return value.find(',') == std::string_view::npos;
}

CheckComparison compareCheck(std::string_view received, int counted, bool arlText)
{
    const std::string count = (arlText ? "ARL " : "") + std::to_string(counted);
    CheckComparison comparison{std::string(trimmed(received)), counted, false, count};
    if (comparison.received.empty()) return comparison;
    const auto check = parseCheck(comparison.received);
    if (check && check->last.groups == counted && check->last.arl == arlText) {
        comparison.saved = comparison.received;
        return comparison;
    }
    // The check stays as received; the count after the slash follows the text.
    comparison.differs = true;
    const std::string_view original = check ? check->original : std::string_view(comparison.received);
    comparison.saved = std::string(original) + "/" + count;
    return comparison;
}

std::string checkComparisonText(const CheckComparison& comparison, bool savable)
{
    const std::string text = "Text " + groupsText(comparison.counted);
    const std::string saved = savable ? ": saved as " + comparison.saved : std::string();
    if (comparison.received.empty()) return text + ", no check received" + saved;
    return text + ", check " + comparison.received + (comparison.differs ? " differs" : "") + saved;
}

// The received preamble's fields stand in the preamble's own order.
static_assert(relayPreambleFieldCount - relayNumber + 1 == preambleFieldCount &&
              relayCheck - relayNumber == preambleCheck && relayDateFiled - relayNumber == preambleDateFiled);

std::string relayPreambleLine(const RelayState& relay, std::string_view check)
{
    std::string line;
    for (int field = relayNumber; field <= relayPreambleFieldCount; ++field) {
        const std::string_view value =
            field == relayCheck ? check : trimmed(relay.fields[static_cast<std::size_t>(field)]);
        if (value.empty()) continue;
        if (!line.empty()) line += ' ';
        line += value;
    }
    return line;
}

std::optional<std::string> operatorNoteLine(const std::string& note)
{
    const std::string_view text = trimmed(note);
    if (text.empty()) return std::nullopt;
    return std::string(operatorNoteStart) + std::string(text);
}

bool hasRelayEntries(const RelayState& relay)
{
    return std::any_of(relay.fields.begin(), relay.fields.end(), [](const std::string& field) { return !isBlank(field); });
}
