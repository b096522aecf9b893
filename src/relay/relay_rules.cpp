#include "relay/relay_rules.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"

namespace {

// The words of a value, as texts.
std::vector<std::string_view> wordTextsOf(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(' ', at)) != std::string_view::npos) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// HX, at least one letter, then figures if any: HXA, HXB12, HXCE.
bool isHandlingCode(std::string_view word)
{
    if (!startsWithIgnoringCase(word, "HX") || word.size() < 3 || !isLetter(word[2])) return false;
    std::size_t at = 2;
    while (at < word.size() && isLetter(word[at])) ++at;
    return std::all_of(word.begin() + static_cast<std::ptrdiff_t>(at), word.end(), isDigit);
}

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

bool isMessageNumberText(std::string_view value)
{
    return value.empty() || allDigits(value);
}

bool isPrecedenceText(std::string_view value)
{
    if (value.empty()) return true;
    std::vector<std::string_view> words = wordTextsOf(value);
    if (words.size() == 2 && equalsIgnoringCase(words[0], "TEST")) words.erase(words.begin());
    if (words.size() != 1) return false;
    for (std::string_view precedence : {"R", "W", "P", "E", "EMERGENCY"})
        if (equalsIgnoringCase(words[0], precedence)) return true;
    return false;
}

bool isHandlingText(std::string_view value)
{
    const std::vector<std::string_view> words = wordTextsOf(value);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The figures of a code may stand apart from it: HXB 6.
        const bool figuresOfCode = i > 0 && allDigits(words[i]) && isHandlingCode(words[i - 1]);
        if (!isHandlingCode(words[i]) && !figuresOfCode) return false;
    }
    return true;
}

bool isCheckText(std::string_view value)
{
    return value.empty() || parseCheck(value).has_value();
}

bool isPlaceText(std::string_view value)
{
    return value.find(',') == std::string_view::npos;
}

CheckComparison compareCheck(std::string_view received, int counted)
{
    CheckComparison comparison{std::string(trimmed(received)), counted, false, std::to_string(counted)};
    if (comparison.received.empty()) return comparison;
    const auto check = parseCheck(comparison.received);
    if (check && check->last.groups == counted) {
        comparison.saved = comparison.received;
        return comparison;
    }
    comparison.differs = true;
    const bool arl = check && check->last.arl;
    const std::string_view original = check ? check->original : std::string_view(comparison.received);
    comparison.saved = std::string(original) + "/" + (arl ? "ARL " : "") + std::to_string(counted);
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
