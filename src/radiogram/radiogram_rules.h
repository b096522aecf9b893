// The NTS rules over the parts of one radiogram, as findings in the
// operator's words. The check of a message file applies them to what it
// reads, the save to what it is about to write, so both say the same.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "radiogram/record_lines.h"

enum class Severity { error, warning };

inline constexpr std::size_t noRecord = static_cast<std::size_t>(-1);

struct Finding {
    int line = 0;                   // counted from 1
    Severity severity = Severity::error;
    std::string text;               // what is wrong and what the board or the receiver does with it
    std::size_t record = noRecord;  // position in the file's records, or noRecord
    std::string brief;              // the same in a few words; empty when `text` up to its ':' is short
    int lines = 1;                  // the same finding on this many lines in a row, from `line` on
    // A text written only when it is needed (spellOut, appendText), from
    // `figure` and `parts`: the check of a large file keeps its common
    // findings so and writes them straight into its output, on the thread
    // that prints them. The parts are views into the checked lines or
    // static texts, which must outlive the finding till then.
    using Words = void (*)(std::string& text, std::string* brief, const Finding& finding);
    Words words = nullptr;
    int figure = 0;
    std::array<std::string_view, 3> parts{};
};

// A warning whose text `words` writes when it is needed.
[[nodiscard]] Finding warningInWords(int line, Finding::Words words, int figure = 0,
                                     std::array<std::string_view, 3> parts = {});
// Writes the text (and brief) of a finding that has them written later.
void spellOut(Finding& finding);
// Appends the finding's text, written now where it is written later.
void appendText(std::string& to, const Finding& finding);
// True when the two say the same.
[[nodiscard]] bool sameText(const Finding& a, const Finding& b);

using Findings = std::vector<Finding>;

// The finding in at most `width` characters, "Error: " or "Warning: " first.
[[nodiscard]] std::string briefLine(const Finding& finding, std::size_t width);

// A US state, territory, military or Canadian province code.
[[nodiscard]] bool isStateCode(std::string_view code);

// The state of a town line ("CENTERVILLE OH 45000"): its last word that is
// a state code, a zip after it left aside; empty when there is none.
[[nodiscard]] std::string_view stateOfTownLine(std::string_view line);

// The addressee field of the send line of NTS traffic: five figures.
void checkZip(Findings& out, int line, std::string_view zip);
// What follows "@ NTS": a state code.
void checkRouteState(Findings& out, int line, std::string_view state);
// The state a five-figure zip belongs to ("OH"), where its first three
// figures belong to one state only.
[[nodiscard]] std::optional<std::string_view> stateOfZip(std::string_view zip);

// The zip's first three figures against the state of the route and of the
// address, where the prefix is known to belong to one state.
void checkZipAgainstStates(Findings& out, int line, std::string_view zip, std::string_view routeState,
                           std::string_view addressState);

// What the rules need to know of the text, gathered word by word.
struct TextWord {
    std::string_view text;
    int line = 0;
};
// An ARL text's number and where it stands.
struct ArlMention {
    int number = 0;
    int line = 0;
};
struct TextFacts {
    int groups = 0;
    int firstLine = 0;
    TextWord last;
    bool hasArlText = false;                  // ARL and a number of the list, in words
    std::optional<TextWord> arlInFigures;     // "ARL 3": the number after ARL written in figures
    std::optional<TextWord> arlHyphenated;    // "ARL FIFTY-SIX": one group where there are two
    std::optional<ArlMention> unknownArl;     // "ARL NINETY NINE": no text of the list
    std::optional<ArlMention> missingFillIn;  // "ARL SIXTY SEVEN" with no words to fill its blanks
    // Where the words read so far leave the last ARL: just after it, after
    // the tens of its number, or among its fill-ins.
    enum class ArlStep : unsigned char { none, afterArl, afterTens, fillIns };
    ArlStep arlStep = ArlStep::none;
    ArlMention current;
    int fillIns = 0;
};

// Adds the words of a text line.
void addTextLine(TextFacts& facts, std::string_view text, int line);
// Ends the text: an ARL number or fill-ins still open at its end are taken.
void finishText(TextFacts& facts);
// True when the 15 lines (or any text lines) hold an ARL text.
[[nodiscard]] bool holdsArlText(std::span<const std::string> lines);

// The preamble against the text: number, precedence, handling, check and
// ARL, time and date.
void checkPreambleFields(Findings& out, int line, const Preamble& preamble, const TextFacts& facts);
// The text as a whole: its length and its last group.
void checkTextLength(Findings& out, const TextFacts& facts);
// A text line's characters beyond letters, figures and "/".
void checkTextCharacters(Findings& out, int line, std::string_view text);
// A line of figures and the separators of a phone number (blank, "-",
// "(", ")", ".", "/"), with one figure at least.
[[nodiscard]] bool isPhoneLike(std::string_view text);
// A phone number of the addressee or the return address (the last line of
// either), when the line is one.
void checkPhone(Findings& out, int line, std::string_view text);
// Lower-case letters in a line of the radiogram.
void checkCapitals(Findings& out, int line, std::string_view text);
[[nodiscard]] bool hasLowerCase(std::string_view text);
// The same for the preamble line, whose "z" after the time is the program's own.
void checkPreambleCapitals(Findings& out, int line, std::string_view text, const Preamble& preamble);
