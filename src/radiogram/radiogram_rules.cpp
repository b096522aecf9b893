#include "radiogram/radiogram_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "base/text.h"
#include "radiogram/arl_table.h"

namespace {

constexpr int groupLimit = 25;
constexpr std::size_t phoneFigures = 10;

constexpr std::array<std::string_view, 73> stateCodes = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA",
    "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK",
    "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY",
    "DC", "PR", "VI", "GU", "AS", "MP", "UM",                                            // territories
    "AA", "AE", "AP",                                                                    // military
    "AB", "BC", "MB", "NB", "NL", "NS", "NT", "NU", "ON", "PE", "QC", "SK", "YT",        // Canada
};

// The state codes as a table of two capitals: 'A'..'Z' twice.
constexpr std::array<bool, 26 * 26> stateTable = [] {
    std::array<bool, 26 * 26> table{};
    for (std::string_view code : stateCodes) table[static_cast<std::size_t>((code[0] - 'A') * 26 + (code[1] - 'A'))] = true;
    return table;
}();

// The USPS three-figure zip prefixes of each state, as the Postal
// Service's list of sectional center prefixes has them (published, for
// example, as Wikipedia's "List of ZIP Code prefixes"). Prefixes shared
// by several states or kept for military mail (005, 055, 090-099, 340,
// 569, 962-966, 969 and the like) are left out, and so is whatever is not
// certain: a prefix not here is never warned about.
struct ZipRange {
    int first;
    int last;
    std::string_view state;
};

constexpr ZipRange zipRanges[] = {
    {6, 7, "PR"},     {8, 8, "VI"},     {9, 9, "PR"},     {10, 27, "MA"},   {28, 29, "RI"},   {30, 38, "NH"},
    {39, 49, "ME"},   {50, 54, "VT"},   {56, 59, "VT"},   {60, 69, "CT"},   {70, 89, "NJ"},   {100, 149, "NY"},
    {150, 196, "PA"}, {197, 199, "DE"}, {200, 200, "DC"}, {201, 201, "VA"}, {202, 205, "DC"}, {206, 219, "MD"},
    {220, 246, "VA"}, {247, 268, "WV"}, {270, 289, "NC"}, {290, 299, "SC"}, {300, 319, "GA"}, {320, 339, "FL"},
    {341, 349, "FL"}, {350, 369, "AL"}, {370, 385, "TN"}, {386, 397, "MS"}, {398, 399, "GA"}, {400, 427, "KY"},
    {430, 459, "OH"}, {460, 479, "IN"}, {480, 499, "MI"}, {500, 528, "IA"}, {530, 549, "WI"}, {550, 567, "MN"},
    {570, 577, "SD"}, {580, 588, "ND"}, {590, 599, "MT"}, {600, 629, "IL"}, {630, 658, "MO"}, {660, 679, "KS"},
    {680, 693, "NE"}, {700, 714, "LA"}, {716, 729, "AR"}, {730, 732, "OK"}, {734, 749, "OK"}, {750, 799, "TX"},
    {800, 816, "CO"}, {820, 831, "WY"}, {832, 838, "ID"}, {840, 847, "UT"}, {850, 865, "AZ"}, {870, 884, "NM"},
    {889, 898, "NV"}, {900, 961, "CA"}, {967, 968, "HI"}, {970, 979, "OR"}, {980, 994, "WA"}, {995, 999, "AK"},
    {733, 733, "TX"}, {885, 885, "TX"},
};

// Single zips served from another state's prefix.
struct ZipException {
    std::string_view zip;
    std::string_view state;
};
constexpr std::array<ZipException, 1> zipExceptions = {{{"06390", "NY"}}};  // Fishers Island

// For each three-figure prefix, its range in zipRanges plus one; 0: none.
constexpr std::array<std::uint8_t, 1000> zipPrefixes = [] {
    std::array<std::uint8_t, 1000> table{};
    for (std::size_t i = std::size(zipRanges); i-- > 0;)
        for (int prefix = zipRanges[i].first; prefix <= zipRanges[i].last; ++prefix)
            table[static_cast<std::size_t>(prefix)] = static_cast<std::uint8_t>(i + 1);
    return table;
}();
static_assert(std::size(zipRanges) < 255);


template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& table)
{
    return std::any_of(table.begin(), table.end(), [word](std::string_view entry) { return equalsIgnoringCase(word, entry); });
}

// A piece of the file quoted in a finding, shown as printable ASCII.
std::string quoted(std::string_view text, std::size_t shown = 24)
{
    return printable(text, shown);
}

void error(Findings& out, int line, std::string text, std::string brief = {})
{
    out.push_back({line, Severity::error, std::move(text), noRecord, std::move(brief)});
}

void warning(Findings& out, int line, std::string text, std::string brief = {})
{
    out.push_back({line, Severity::warning, std::move(text), noRecord, std::move(brief)});
}

void checkMessageNumber(Findings& out, int line, std::string_view number)
{
    if (number.find('.') == std::string_view::npos || !isMessageNumber(number)) return;
    warning(out, line, "message number " + quoted(number) +
                           " is not a whole number: stations on the way may drop the fraction or take it for two numbers",
            "message number " + quoted(number, 8) + " is not a whole number");
}

void checkPrecedence(Findings& out, int line, std::string_view precedence)
{
    if (precedence.empty()) {
        warning(out, line, "the preamble has no precedence (R, W, P or EMERGENCY): stations on the way take it as routine",
                "no precedence: taken as routine");
        return;
    }
    // An exercise message carries TEST before its precedence.
    std::string_view value = precedence;
    if (startsWithIgnoringCase(value, "TEST ")) value = trimmed(value.substr(5));
    if (!isPrecedenceText(precedence))
        error(out, line, "precedence " + quoted(precedence) + " is not R, W, P, E or EMERGENCY: stations on the way cannot tell how urgent it is",
              "precedence " + quoted(precedence, 10) + " is not R, W, P or EMERGENCY");
    else if (equalsIgnoringCase(value, "E"))
        warning(out, line, "precedence E: EMERGENCY is never abbreviated in NTS traffic; stations on the way may not take E for it",
                "precedence E: write EMERGENCY in full");
}

bool isKnownHandlingLetter(char letter)
{
    return upper(letter) >= 'A' && upper(letter) <= 'G';
}

void checkHandling(Findings& out, int line, std::string_view handling)
{
    if (handling.empty()) return;
    const HandlingCodes parsed = parseHandlingCodes(handling);
    if (!parsed.wellFormed) {
        error(out, line, "handling " + quoted(handling) + " is not HXA to HXG: the delivering station does not know what is asked",
              "handling " + quoted(handling, 10) + " is not HXA to HXG");
        return;
    }
    for (std::size_t c = 0; c < parsed.count; ++c) {
        const HandlingCode& code = parsed.codes[c];
        for (std::size_t i = 0; i < code.letters.size(); ++i) {
            const char letter = upper(code.letters[i]);
            const bool hasNumber = i + 1 == code.letters.size() && !code.number.empty();
            const std::string name = std::string("HX") + letter;
            if (!isKnownHandlingLetter(letter))
                warning(out, line, "handling " + name + " is not one of HXA to HXG: the delivering station may not know what is asked",
                        "handling " + name + " is not one of HXA to HXG");
            else if (letter == 'B' && !hasNumber)
                error(out, line, "HXB has no number of hours: the delivering station does not know when to cancel the message");
            else if (letter == 'F' && !hasNumber)
                error(out, line, "HXF has no date: the delivering station does not know until when to hold the message");
            else if (hasNumber && letter != 'A' && letter != 'B' && letter != 'F')
                error(out, line, name + " takes no number: the delivering station cannot tell what " + quoted(code.number) + " means");
        }
    }
}

void checkStation(Findings& out, int line, std::string_view station)
{
    if (station.empty() || isCallSignText(station)) return;
    const bool blank = station.find(' ') != std::string_view::npos;
    error(out, line, "station of origin " + quoted(station) + (blank ? " has a blank" : " holds a character other than letters, figures and /") +
                         ": a call sign is one word of letters, figures and /; stations on the way cannot tell who originated the message",
          "station of origin " + quoted(station, 16) + " is not a call sign");
}

void checkCheck(Findings& out, int line, const Preamble& preamble, int groups)
{
    if (preamble.checkJoined) {
        const std::string write = "write ARL " + std::string(preamble.checkText.substr(preamble.checkText.find_first_of("0123456789")));
        error(out, line, "check " + quoted(preamble.checkText) + " is not written as a check: ARL and the count are two words; " + write,
              "check " + quoted(preamble.checkText, 8) + ": " + write);
    } else if (preamble.checkText.empty())
        error(out, line, "the preamble has no check: the receiving operator cannot tell whether the text came through whole");
    else if (!preamble.check)
        error(out, line, "check " + quoted(preamble.checkText) + " is far too long for a group count: the receiving operator cannot compare it with the text",
              "check " + quoted(preamble.checkText, 12) + " is far too long");
    else if (*preamble.check != groups)
        error(out, line, "check " + quoted(preamble.checkText) + " but the text has " + std::to_string(groups) +
                             " groups: the receiving operator takes the text as garbled and asks for it again");
}

void checkArlInFigures(Findings& out, const TextWord& figures)
{
    const std::optional<int> n = parseSmallNumber(figures.text);
    const std::string words = n ? numberInWords(*n) : std::string();
    const std::string write = "write ARL " + (words.empty() ? std::string("and the number in words") : words);
    error(out, figures.line, "ARL " + quoted(figures.text) + " is written in figures: the receiving operator misreads it; " + write,
          "ARL " + quoted(figures.text, 6) + " in figures: " + write);
}

void checkArl(Findings& out, int line, const Preamble& preamble, const TextFacts& facts)
{
    if (preamble.arl && !facts.hasArlText) {
        if (!facts.arlInFigures && !facts.arlHyphenated && !facts.unknownArl)
            warning(out, line, "the check has ARL but the text has no ARL text (ARL and a number in words): the receiving operator looks for one that is not there",
                    "ARL in the check, no ARL text");
    } else if (!preamble.arl && facts.hasArlText) {
        error(out, line, "the text holds an ARL text but the check has no ARL: the receiving operator does not expand it and delivers the bare words",
              "ARL text, but no ARL in the check");
    }
}

// The ARL texts of the text against the list: their numbers and fill-ins.
void checkArlTexts(Findings& out, const TextFacts& facts)
{
    if (facts.arlInFigures) checkArlInFigures(out, *facts.arlInFigures);
    if (facts.arlHyphenated) {
        const std::optional<int> n = parseArlNumber(facts.arlHyphenated->text);
        const std::string write = "write ARL " + (n ? numberInWords(*n) : std::string("and the number in words apart"));
        error(out, facts.arlHyphenated->line, "ARL " + quoted(facts.arlHyphenated->text) +
                  " is one group where the number is two words: the check and the receiving operator count it wrong; " + write,
              "ARL " + quoted(facts.arlHyphenated->text, 12) + ": " + write);
    }
    if (facts.unknownArl) {
        const std::string words = "ARL " + numberInWords(facts.unknownArl->number);
        error(out, facts.unknownArl->line, words + " is not in the ARL list: the delivering station has no text to deliver for it",
              words + " is not in the ARL list");
    }
    if (facts.missingFillIn) {
        const ArlText* text = findArlText(facts.missingFillIn->number);
        const int blanks = text != nullptr ? text->blanks : 1;
        const std::string words = "ARL " + numberInWords(facts.missingFillIn->number);
        warning(out, facts.missingFillIn->line, words + " takes " + std::to_string(blanks) + (blanks == 1 ? " fill-in" : " fill-ins") +
                    " after its number and has none: the delivering station cannot complete its text",
                words + " has no fill-in after it");
    }
}

void checkFiled(Findings& out, int line, const Preamble& preamble)
{
    if (preamble.place.empty())
        warning(out, line, "the preamble has no place of origin: the receiving operator cannot tell where the message was filed",
                "no place of origin");
    // A time filed alone is often left out; without a date too nothing says when.
    if (preamble.date.empty())
        warning(out, line, "the preamble has no date filed: the receiving operator cannot tell when the message was filed",
                "no date filed");
    if (!preamble.time.empty() && !isTimeOfDay(preamble.time))
        warning(out, line, "time filed " + quoted(preamble.time) + " is not a time of day: the receiving operator cannot tell when the message was filed",
                "time filed " + quoted(preamble.time, 8) + " is not a time of day");
    if (!preamble.date.empty() && !isDateText(preamble.date))
        warning(out, line, "date " + quoted(preamble.date) + " is not a date: the receiving operator cannot tell when the message was filed",
                "date " + quoted(preamble.date, 12) + " is not a date");
}

// A warning written when it is needed.
void warning(Findings& out, int line, Finding::Words words, int figure = 0, std::array<std::string_view, 3> parts = {})
{
    out.push_back(warningInWords(line, words, figure, parts));
}

void lowerCaseWords(std::string& text, std::string*, const Finding&)
{
    text += "lower-case letters: NTS traffic is sent in capitals; stations on the way may copy them wrong";
}

void warnLowerCase(Findings& out, int line)
{
    warning(out, line, lowerCaseWords);
}

}  // namespace

std::optional<std::string_view> stateOfZip(std::string_view zip)
{
    if (zip.size() != 5 || !allDigits(zip)) return std::nullopt;
    for (const ZipException& exception : zipExceptions)
        if (zip == exception.zip) return exception.state;
    const std::uint8_t range = zipPrefixes[static_cast<std::size_t>(*parseSmallNumber(zip.substr(0, 3)))];
    if (range == 0) return std::nullopt;
    return zipRanges[range - 1].state;
}

std::string briefLine(const Finding& finding, std::size_t width)
{
    std::string line = finding.severity == Severity::error ? "Error: " : "Warning: ";
    line += finding.brief.empty() ? finding.text.substr(0, finding.text.find(':')) : finding.brief;
    if (line.size() > width) line.resize(width);
    return line;
}

bool isStateCode(std::string_view code)
{
    if (code.size() != 2 || !isLetter(code[0]) || !isLetter(code[1])) return false;
    return stateTable[static_cast<std::size_t>((upper(code[0]) - 'A') * 26 + (upper(code[1]) - 'A'))];
}

std::string_view stateOfTownLine(std::string_view line)
{
    // The last word that is no zip ("45000", "45000-1234"), when a word
    // stands before it: found from the end, past the zips.
    std::string_view rest = trimmedRight(line);
    while (!rest.empty()) {
        const std::size_t blank = rest.rfind(' ');
        const std::string_view word = blank == std::string_view::npos ? rest : rest.substr(blank + 1);
        const std::string_view before = blank == std::string_view::npos ? std::string_view{} : trimmedRight(rest.substr(0, blank));
        const bool zipLike = isDigit(word[0]) || word.find('-') != std::string_view::npos;
        if (!zipLike) return !before.empty() && isStateCode(word) ? word : std::string_view{};
        rest = before;
    }
    return {};
}

void checkZip(Findings& out, int line, std::string_view zip)
{
    if (zip.empty())
        error(out, line, "zip is empty: the board refuses the message and runs its lines as commands");
    else if (zip.size() != 5 || !allDigits(zip))
        error(out, line, "zip " + quoted(zip) + " is not 5 digits: the board refuses the message and runs its lines as commands",
              "zip " + quoted(zip, 12) + " is not 5 digits");
}

void checkRouteState(Findings& out, int line, std::string_view state)
{
    if (state.empty())
        error(out, line, "state is empty (the send line ends in @ NTS): the board cannot route the message to a state");
    else if (!isStateCode(state))
        error(out, line, "state " + quoted(state) +
                             " is not a US state, territory, military or Canadian province code: the board misroutes or refuses the message",
              "state " + quoted(state, 8) + " is not a state or province code");
}

namespace {

// "zip 48001 is in MI, not OH (the route @ NTSOH)": the zip, the state it
// is in, the other state, and `figure` 1 when that is the route's.
void zipStateWords(std::string& text, std::string* brief, const Finding& finding)
{
    const auto& [zip, state, other] = finding.parts;
    const std::size_t start = text.size();
    text += "zip ";
    text += zip;
    text += " is in ";
    text += state;
    text += ", not ";
    appendPrintable(text, other);
    if (finding.figure == 1) {
        text += " (the route @ NTS";
        appendPrintable(text, other);
        text += ')';
    } else {
        text += " (the address)";
    }
    if (brief != nullptr) *brief = text.substr(start);
    text += ": the board routes by the zip; check the address";
}

}  // namespace

void checkZipAgainstStates(Findings& out, int line, std::string_view zip, std::string_view routeState,
                           std::string_view addressState)
{
    const std::optional<std::string_view> state = stateOfZip(zip);
    if (!state) return;
    for (const std::string_view other : {routeState, addressState}) {
        if (!isStateCode(other) || equalsIgnoringCase(other, *state)) continue;
        const bool ofRoute = other.data() == routeState.data();
        warning(out, line, zipStateWords, ofRoute ? 1 : 0, {zip, *state, other});
        return;
    }
}

namespace {

// An ARL number read to its end: a text of the list opens its fill-ins,
// a number without one is remembered for the check.
void completeArl(TextFacts& facts, int number)
{
    const ArlText* text = findArlText(number);
    facts.arlStep = TextFacts::ArlStep::none;
    if (text == nullptr) {
        if (!facts.unknownArl) facts.unknownArl = ArlMention{number, facts.current.line};
        return;
    }
    facts.hasArlText = true;
    if (text->blanks == 0) return;
    facts.current.number = number;
    facts.fillIns = 0;
    facts.arlStep = TextFacts::ArlStep::fillIns;
}

void endFillIns(TextFacts& facts)
{
    if (facts.fillIns == 0 && !facts.missingFillIn) facts.missingFillIn = facts.current;
    facts.arlStep = TextFacts::ArlStep::none;
}

// One word of the text on the way through an ARL text: "ARL", its number
// in words (one or two), then its fill-ins up to the next X.
void addArlWord(TextFacts& facts, const TextWord& word)
{
    using Step = TextFacts::ArlStep;
    switch (facts.arlStep) {
    case Step::afterTens: {
        const int unit = numberWordValue(word.text);
        if (unit >= 1 && unit <= 9) {
            completeArl(facts, facts.current.number + unit);
            return;
        }
        completeArl(facts, facts.current.number);
        addArlWord(facts, word);  // the word after the number: a fill-in, or anything
        return;
    }
    case Step::afterArl: {
        const int value = numberWordValue(word.text);
        if (value >= 20) {
            facts.current.number = value;
            facts.arlStep = Step::afterTens;
            return;
        }
        facts.arlStep = Step::none;
        if (value > 0) {
            completeArl(facts, value);
            return;
        }
        if (allDigits(word.text)) {
            if (!facts.arlInFigures) facts.arlInFigures = word;
        } else if (word.text.find('-') != std::string_view::npos && parseArlNumber(word.text)) {
            if (!facts.arlHyphenated) facts.arlHyphenated = word;
        }
        break;
    }
    case Step::fillIns:
        if (!equalsIgnoringCase(word.text, "X") && !equalsIgnoringCase(word.text, "ARL")) {
            ++facts.fillIns;
            return;
        }
        endFillIns(facts);
        break;
    case Step::none: break;
    }
    if (equalsIgnoringCase(word.text, "ARL")) {
        facts.arlStep = Step::afterArl;
        facts.current = {0, word.line};
    }
}

// Outside an ARL text only "ARL" matters: a quick look at most words.
bool mayBeArl(std::string_view word)
{
    return word.size() == 3 && upper(word[0]) == 'A';
}

}  // namespace

void addTextLine(TextFacts& facts, std::string_view line, int number)
{
    // The count and the last word are kept here and stored once a line.
    int groups = 0;
    std::string_view last;
    forEachWord(line, [&](Word word) {
        ++groups;
        last = word.text;
        if (facts.arlStep != TextFacts::ArlStep::none || mayBeArl(word.text)) addArlWord(facts, {word.text, number});
    });
    if (groups == 0) return;
    if (facts.groups == 0) facts.firstLine = number;
    facts.groups += groups;
    facts.last = {last, number};
}

void finishText(TextFacts& facts)
{
    if (facts.arlStep == TextFacts::ArlStep::afterTens) completeArl(facts, facts.current.number);
    if (facts.arlStep == TextFacts::ArlStep::fillIns) endFillIns(facts);
    facts.arlStep = TextFacts::ArlStep::none;
}

bool holdsArlText(std::span<const std::string> lines)
{
    TextFacts facts;
    for (const std::string& line : lines) addTextLine(facts, line, 0);
    finishText(facts);
    return facts.hasArlText;
}

void checkPreambleFields(Findings& out, int line, const Preamble& preamble, const TextFacts& facts)
{
    checkMessageNumber(out, line, preamble.number);
    checkPrecedence(out, line, preamble.precedence);
    checkHandling(out, line, preamble.handling);
    checkStation(out, line, preamble.station);
    checkCheck(out, line, preamble, facts.groups);
    checkArl(out, line, preamble, facts);
    checkArlTexts(out, facts);
    checkFiled(out, line, preamble);
}

namespace {

void longTextWords(std::string& text, std::string*, const Finding& finding)
{
    text += "the text has ";
    text += std::to_string(finding.figure);
    text += " groups, more than 25: long for NTS traffic; consider two messages";
}

}  // namespace

void checkTextLength(Findings& out, const TextFacts& facts)
{
    if (facts.groups == 0) return;
    if (facts.groups > groupLimit) warning(out, facts.firstLine, longTextWords, facts.groups);
    if (equalsIgnoringCase(facts.last.text, "X"))
        warning(out, facts.last.line, "the text ends with X: X separates sentences and is not sent at the end");
}

void checkTextCharacters(Findings& out, int line, std::string_view text)
{
    std::string odd;
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == ' ' || isLetter(ch) || isDigit(ch) || ch == '/' || byte < 0x20 || byte == 0x7f) continue;
        const std::string shown = quoted(std::string_view(&ch, 1));
        if (odd.find(shown) == std::string::npos) odd += (odd.empty() ? "" : " ") + shown;
    }
    if (odd.empty()) return;
    warning(out, line, "text holds " + odd + ": NTS text has letters, figures and / only (X for a period, QUERY for a question mark); stations on the way may drop the rest",
            "text holds " + quoted(odd, 12) + ": letters, figures and / only");
}

Finding warningInWords(int line, Finding::Words words, int figure, std::array<std::string_view, 3> parts)
{
    Finding finding{line, Severity::warning, {}, noRecord, {}};
    finding.words = words;
    finding.figure = figure;
    finding.parts = parts;
    return finding;
}

void spellOut(Finding& finding)
{
    if (finding.words == nullptr) return;
    finding.text.clear();
    finding.brief.clear();
    finding.words(finding.text, &finding.brief, finding);
    finding.words = nullptr;
}

void appendText(std::string& to, const Finding& finding)
{
    if (finding.words != nullptr) finding.words(to, nullptr, finding);
    else to += finding.text;
}

bool sameText(const Finding& a, const Finding& b)
{
    if (a.words == nullptr && b.words == nullptr) return a.text == b.text;
    if (a.words == b.words) return a.figure == b.figure && a.parts == b.parts;
    // One is written already, the other not yet.
    std::string written;
    appendText(written, a.words != nullptr ? a : b);
    return written == (a.words != nullptr ? b : a).text;
}

namespace {

// How many figures a text of figures and the separators of a phone number
// holds; 0 for any other text.
std::size_t phoneLikeFigures(std::string_view text)
{
    std::size_t figures = 0;
    for (const char ch : text) {
        if (isDigit(ch)) ++figures;
        else if (ch != ' ' && ch != '-' && ch != '(' && ch != ')' && ch != '.' && ch != '/') return 0;
    }
    return figures;
}

}  // namespace

bool isPhoneLike(std::string_view text)
{
    return phoneLikeFigures(text) > 0;
}

void checkPhone(Findings& out, int line, std::string_view text)
{
    const std::size_t figures = phoneLikeFigures(text);
    if (figures == 0) return;
    const std::string_view phone = trimmed(text);
    if (figures != phoneFigures)
        warning(out, line, "phone " + quoted(phone) + " has " + std::to_string(figures) + " figures, not 10: the delivering station may not reach the number",
                "phone " + quoted(phone, 16) + " has " + std::to_string(figures) + " figures, not 10");
}

bool hasLowerCase(std::string_view text)
{
    for (const char ch : text)
        if (isLower(ch)) return true;
    return false;
}

void checkCapitals(Findings& out, int line, std::string_view text)
{
    if (hasLowerCase(text)) warnLowerCase(out, line);
}

void checkPreambleCapitals(Findings& out, int line, std::string_view text, const Preamble& preamble)
{
    const std::string_view time = preamble.time;
    const bool timeInLine = !time.empty() && time.data() >= text.data() && time.data() + time.size() <= text.data() + text.size();
    if (!timeInLine) {
        checkCapitals(out, line, text);
        return;
    }
    const auto timeAt = static_cast<std::size_t>(time.data() - text.data());
    if (hasLowerCase(text.substr(0, timeAt)) || hasLowerCase(text.substr(timeAt + time.size()))) warnLowerCase(out, line);
}
