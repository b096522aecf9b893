#include "radiogram/record_lines.h"

#include <algorithm>
#include <array>
#include <utility>

#include "workspace/workspace.h"

namespace {

// The time filed: four figures, a Z or not, and the date after a "/" in
// the program's own form ("0905z/920314").
bool isTimeWord(std::string_view word)
{
    if (word.size() < 4 || !allDigits(word.substr(0, 4))) return false;
    std::string_view rest = word.substr(4);
    if (!rest.empty() && (rest[0] == 'z' || rest[0] == 'Z')) rest.remove_prefix(1);
    return rest.empty() || rest[0] == '/';
}

constexpr std::array<std::string_view, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// "JUL", "JULY", "SEPT": a month's name or its first three letters and more of it.
bool isMonthWord(std::string_view word)
{
    if (word.size() < 3) return false;
    for (std::string_view month : months)
        if (startsWithIgnoringCase(word, month)) return true;
    return false;
}

bool isFigures(std::string_view text, std::size_t most, int low, int high)
{
    if (text.empty() || text.size() > most || !allDigits(text)) return false;
    const int value = *parseSmallNumber(text);
    return value >= low && value <= high;
}

bool isDayNumber(std::string_view text) { return isFigures(text, 2, 1, 31); }

// The text of `line` from the start of word `first` to the end of word `last`.
std::string_view wordsSlice(std::string_view line, const std::vector<Word>& words, std::size_t first, std::size_t last)
{
    if (first > last || last >= words.size()) return {};
    const std::size_t end = words[last].at + words[last].text.size();
    return line.substr(words[first].at, end - words[first].at);
}

// A check from word `at` on, as a relaying station writes it: figures,
// then a corrected figure after a "/" ("10/9", "5/ARL 5"). `last` is its
// last word.
struct CheckWords {
    std::size_t last = 0;
    bool arl = false;
    std::string_view figures;  // the figure the text is counted against
    bool joined = false;       // "ARL5": ARL and the count in one word
};

// "ARL5" or "ARL-5": a check with its blank left out, still a check.
std::optional<CheckWords> joinedArlCheck(std::string_view word, std::size_t at)
{
    if (word.size() < 4 || !startsWithIgnoringCase(word, "ARL")) return std::nullopt;
    std::string_view figures = word.substr(3);
    if (figures[0] == '-') figures.remove_prefix(1);
    if (!allDigits(figures)) return std::nullopt;
    return CheckWords{at, true, figures, true};
}

std::optional<CheckWords> checkAt(const std::vector<Word>& words, std::size_t at)
{
    const std::string_view word = words[at].text;
    if (const auto joined = joinedArlCheck(word, at)) return joined;
    const std::size_t slash = word.find('/');
    if (!allDigits(word.substr(0, slash))) return std::nullopt;
    if (slash == std::string_view::npos) return CheckWords{at, false, word};
    std::string_view corrected = word.substr(slash + 1);
    if (allDigits(corrected)) return CheckWords{at, false, corrected};
    if (!startsWithIgnoringCase(corrected, "ARL")) return std::nullopt;
    corrected.remove_prefix(3);
    if (allDigits(corrected)) return CheckWords{at, true, corrected};
    if (corrected.empty() && at + 1 < words.size() && allDigits(words[at + 1].text))
        return CheckWords{at + 1, true, words[at + 1].text};
    return std::nullopt;
}

// The first word from `from` on that can be the check: figures that do not
// belong to the handling code before them.
std::size_t findCheckWord(const std::vector<Word>& words, std::size_t from, CheckWords& check)
{
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i >= from + 1 && isHandlingWord(words[i - 1].text) && allDigits(words[i].text)) continue;
        if (const auto found = checkAt(words, i)) {
            check = *found;
            return i;
        }
    }
    return words.size();
}

void parsePlaceTimeDate(std::string_view line, const std::vector<Word>& words, std::size_t from, Preamble& preamble)
{
    std::size_t timeAt = from;
    while (timeAt < words.size() && !isTimeWord(words[timeAt].text)) ++timeAt;
    if (timeAt == words.size()) {
        // No time: a date of words at the end ("OCT 22") is still a date.
        const std::size_t n = words.size();
        const bool dateAtEnd = n >= from + 3 && isMonthWord(words[n - 2].text) && isDayNumber(words[n - 1].text);
        const std::size_t placeEnd = dateAtEnd ? n - 2 : n;
        if (placeEnd > from) preamble.place = wordsSlice(line, words, from, placeEnd - 1);
        if (dateAtEnd) preamble.date = wordsSlice(line, words, n - 2, n - 1);
        return;
    }
    if (timeAt > from) preamble.place = wordsSlice(line, words, from, timeAt - 1);
    // The date follows the time after a "/" ("0905z/920314") or as words
    // of its own ("0905Z JUL 13").
    const std::string_view time = words[timeAt].text;
    const std::size_t slash = time.find('/');
    preamble.time = time.substr(0, slash);
    const std::size_t dateAt = slash != std::string_view::npos ? words[timeAt].at + slash + 1
                               : timeAt + 1 < words.size()     ? words[timeAt + 1].at
                                                               : line.size();
    const std::size_t dateEnd = words.back().at + words.back().text.size();
    if (dateEnd > dateAt) preamble.date = line.substr(dateAt, dateEnd - dateAt);
}

// Without a check to anchor on, the parts are taken in order as far as
// they look like what they should be.
void parseWithoutCheck(std::string_view line, const std::vector<Word>& words, std::size_t from, Preamble& preamble)
{
    std::size_t at = from;
    if (at < words.size() && equalsIgnoringCase(words[at].text, "TEST")) ++at;
    if (at < words.size() && isPrecedenceWord(words[at].text)) ++at;
    if (at > from) preamble.precedence = wordsSlice(line, words, from, at - 1);
    const std::size_t handlingAt = at;
    while (at < words.size() && (isHandlingWord(words[at].text) || (at > handlingAt && allDigits(words[at].text)))) ++at;
    if (at > handlingAt) preamble.handling = wordsSlice(line, words, handlingAt, at - 1);
    if (at < words.size() && !isTimeWord(words[at].text)) preamble.station = words[at++].text;
    if (at < words.size() && equalsIgnoringCase(words[at].text, "ARL")) {
        preamble.arl = true;
        ++at;
    }
    parsePlaceTimeDate(line, words, at, preamble);
}

// Precedence and handling as the rules have them, then more than one word
// before the check: those are the station of origin, a call sign with a
// blank in it ("R HO $TERM N0CALL 10"), so that the finding names it and
// not the precedence. False when the words do not read so.
bool parseShapedHead(std::string_view line, const std::vector<Word>& words, std::size_t from, std::size_t stationAt,
                     Preamble& preamble)
{
    std::size_t at = from;
    if (at < stationAt && equalsIgnoringCase(words[at].text, "TEST")) ++at;
    if (at < stationAt && isPrecedenceWord(words[at].text)) ++at;
    else at = from;
    const std::size_t precedenceEnd = at;
    while (at < stationAt && (isHandlingWord(words[at].text) || (at > precedenceEnd && allDigits(words[at].text)))) ++at;
    if (at == from || at >= stationAt) return false;
    if (precedenceEnd > from) preamble.precedence = wordsSlice(line, words, from, precedenceEnd - 1);
    if (at > precedenceEnd) preamble.handling = wordsSlice(line, words, precedenceEnd, at - 1);
    preamble.station = wordsSlice(line, words, at, stationAt);
    return true;
}

// A line of exactly 78 characters is a text line as the program saves it,
// whatever it holds.
bool isSavedTextLine(std::string_view line)
{
    return line.size() == static_cast<std::size_t>(textLineLength);
}

}  // namespace

bool readsAsSendLine(std::string_view text, bool insideRecord)
{
    if (text.empty() || (text[0] != 'S' && text[0] != 's')) return false;
    // S, SP, ST or SB, then a blank: most lines that begin with S fail here.
    const std::size_t commandEnd = text.size() > 1 && text[1] != ' ' ? 2 : 1;
    if (commandEnd == 2 && upper(text[1]) != 'P' && upper(text[1]) != 'T' && upper(text[1]) != 'B') return false;
    if (commandEnd < text.size() && text[commandEnd] != ' ') return false;
    if (nextWord(text, commandEnd).text.empty()) return false;
    return !insideRecord || text.find('@') != std::string_view::npos;
}

SendLine parseSendLine(std::string_view text)
{
    SendLine send;
    const Word first = nextWord(text);
    if (first.text.empty()) return send;
    send.command = first.text;
    std::string_view rest = text.substr(first.at + first.text.size());
    const std::size_t dollar = rest.find('$');
    if (dollar != std::string_view::npos) {
        send.hasBulletinId = true;
        const Word id = nextWord(rest.substr(dollar + 1));
        if (id.at == 0) send.bulletinId = id.text;
        rest = rest.substr(0, dollar);
    }
    const std::size_t at = rest.find('@');
    send.to = trimmed(rest.substr(0, at));
    if (at == std::string_view::npos) return send;
    send.hasRoute = true;
    const Word route = nextWord(rest.substr(at + 1));
    if (route.text.empty()) return send;
    send.route = route.text;
    if (startsWithIgnoringCase(send.route, ntsRoute)) {
        const std::string_view state = send.route.substr(3);
        send.state = state.substr(0, state.find('.'));
    }
    return send;
}

bool isPrecedenceWord(std::string_view word)
{
    return equalsIgnoringCase(word, "R") || equalsIgnoringCase(word, "W") || equalsIgnoringCase(word, "P") ||
           equalsIgnoringCase(word, "E") || equalsIgnoringCase(word, "EMERGENCY");
}

bool isCallSignText(std::string_view call)
{
    const auto callCharacter = [](char ch) { return isLetter(ch) || isDigit(ch) || ch == '/'; };
    return !call.empty() && std::all_of(call.begin(), call.end(), callCharacter);
}

bool isPrecedenceText(std::string_view value)
{
    Word word = nextWord(value);
    if (word.text.empty()) return true;
    if (equalsIgnoringCase(word.text, "TEST")) word = nextWord(value, word.at + word.text.size());
    return isPrecedenceWord(word.text) && nextWord(value, word.at + word.text.size()).text.empty();
}

bool isHandlingWord(std::string_view word)
{
    return word.size() >= 3 && startsWithIgnoringCase(word, "HX") && isLetter(word[2]);
}

HandlingCodes parseHandlingCodes(std::string_view handling)
{
    HandlingCodes parsed;
    for (Word word = nextWord(handling); !word.text.empty(); word = nextWord(handling, word.at + word.text.size())) {
        const std::string_view text = word.text;
        if (isHandlingWord(text) && parsed.count < handlingCodesMost) {
            std::size_t letterEnd = 2;
            while (letterEnd < text.size() && isLetter(text[letterEnd])) ++letterEnd;
            const std::string_view number = text.substr(letterEnd);
            if (!number.empty() && !allDigits(number)) parsed.wellFormed = false;
            parsed.codes[parsed.count++] = {text.substr(2, letterEnd - 2), number};
        } else if (allDigits(text) && parsed.count > 0 && parsed.codes[parsed.count - 1].number.empty()) {
            parsed.codes[parsed.count - 1].number = text;  // "HXB 12"
        } else {
            parsed.wellFormed = false;
        }
    }
    return parsed;
}

bool isHandlingText(std::string_view value)
{
    return parseHandlingCodes(value).wellFormed;
}

// "NR" (joined or apart) and the number, then precedence and handling,
// station of origin, check (with ARL before it, and its correction after
// a "/"), place of origin, time and date. The check is the anchor: what
// stands between the number and the station is precedence and handling.
Preamble parsePreamble(std::string_view line, std::vector<Word>& words)
{
    Preamble preamble;
    wordsInto(line, words);
    if (words.empty()) return preamble;
    std::size_t numberAt = 0;
    std::string_view number = words[0].text;
    if (equalsIgnoringCase(number, "NR") && words.size() > 1) number = words[numberAt = 1].text;
    else if (number.size() > 2 && startsWithIgnoringCase(number, "NR") && isDigit(number[2])) number.remove_prefix(2);
    preamble.number = number;
    const std::size_t from = numberAt + 1;
    CheckWords found;
    std::size_t check = findCheckWord(words, from, found);
    if (check == words.size()) {
        parseWithoutCheck(line, words, from, preamble);
        return preamble;
    }
    const bool arlBefore = check >= from + 1 && equalsIgnoringCase(words[check - 1].text, "ARL");
    preamble.arl = arlBefore || found.arl;
    preamble.checkJoined = found.joined;
    preamble.checkText = wordsSlice(line, words, arlBefore ? check - 1 : check, found.last);
    preamble.check = parseSmallNumber(found.figures);
    if (check >= from + (arlBefore ? 2 : 1)) {
        const std::size_t stationAt = check - (arlBefore ? 2 : 1);
        if (!parseShapedHead(line, words, from, stationAt, preamble)) {
            preamble.station = words[stationAt].text;
            std::size_t handlingAt = from;
            while (handlingAt < stationAt && !isHandlingWord(words[handlingAt].text)) ++handlingAt;
            if (handlingAt > from) preamble.precedence = wordsSlice(line, words, from, handlingAt - 1);
            if (handlingAt < stationAt) preamble.handling = wordsSlice(line, words, handlingAt, stationAt - 1);
        }
        // A run with an empty call sign leaves the precedence where the
        // station would stand.
        if (stationAt == from && isPrecedenceWord(preamble.station)) std::swap(preamble.precedence, preamble.station);
    }
    parsePlaceTimeDate(line, words, found.last + 1, preamble);
    return preamble;
}

bool isMessageNumber(std::string_view number)
{
    const std::size_t point = number.find('.');
    if (point == std::string_view::npos) return allDigits(number);
    return allDigits(number.substr(0, point)) && allDigits(number.substr(point + 1));
}

bool isTimeOfDay(std::string_view time)
{
    if (time.size() == 5 && (time[4] == 'z' || time[4] == 'Z')) time.remove_suffix(1);
    return time.size() == 4 && isFigures(time.substr(0, 2), 2, 0, 23) && isFigures(time.substr(2), 2, 0, 59);
}

bool isDateText(std::string_view date)
{
    // At most three words, without taking room for them.
    std::array<Word, 4> words{};
    std::size_t count = 0;
    for (Word word = nextWord(date); !word.text.empty() && count < words.size();
         word = nextWord(date, word.at + word.text.size()))
        words[count++] = word;
    if (count == 2)  // "JUL 1" or "1 JUL"
        return (isMonthWord(words[0].text) && isDayNumber(words[1].text)) ||
               (isDayNumber(words[0].text) && isMonthWord(words[1].text));
    if (count == 3)  // "JUL 1 1989"
        return isMonthWord(words[0].text) && isDayNumber(words[1].text) && isFigures(words[2].text, 4, 0, 9999);
    if (count != 1) return false;
    const std::string_view text = words[0].text;
    if (text.size() == 6 && allDigits(text))  // the program's own: yymmdd
        return isFigures(text.substr(2, 2), 2, 1, 12) && isDayNumber(text.substr(4));
    // "9-18-89", "9/18/1989", "9/18": month, day and a year or not.
    const char separator = text.find('-') != std::string_view::npos ? '-' : '/';
    std::array<std::string_view, 3> parts{};
    std::size_t partCount = 0;
    for (std::size_t at = 0;;) {
        if (partCount == parts.size()) return false;
        const std::size_t next = text.find(separator, at);
        parts[partCount++] = text.substr(at, next - at);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    if (partCount < 2) return false;
    const bool year = partCount == 2 || ((parts[2].size() == 2 || parts[2].size() == 4) && allDigits(parts[2]));
    return isFigures(parts[0], 2, 1, 12) && isDayNumber(parts[1]) && year;
}

bool isOperatorNote(std::string_view line)
{
    if (isSavedTextLine(line)) return false;
    const std::string_view text = trimmed(line);
    if (text.empty() || upper(text[0]) != 'O') return false;
    constexpr std::array<std::string_view, 5> starts = {"OP NOTE", "OPNOTE", "OPERATOR'S NOTE", "OPERATORS NOTE", "OPERATOR NOTE"};
    for (std::string_view start : starts)
        if (startsWithIgnoringCase(text, start) && (text.size() == start.size() || !isLetter(text[start.size()]))) return true;
    return false;
}

// "BT" with blanks around it, as "-BT-" or "=BT=" too, in any case.
bool isBreakLine(std::string_view text)
{
    if (isSavedTextLine(text)) return false;
    std::string_view word = trimmed(text);
    while (!word.empty() && (word.front() == '-' || word.front() == '=')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == '-' || word.back() == '=')) word.remove_suffix(1);
    return equalsIgnoringCase(word, "BT");
}

// "AR", "AR N", "AR SK", "SK": the end of the message, which is no group.
bool isClosingLine(std::string_view text)
{
    if (isSavedTextLine(text)) return false;
    bool closing = false;
    // Word by word, without a vector: this is asked of many lines.
    for (Word word = nextWord(text); !word.text.empty(); word = nextWord(text, word.at + word.text.size())) {
        if (equalsIgnoringCase(word.text, "AR") || equalsIgnoringCase(word.text, "SK")) closing = true;
        else if (!equalsIgnoringCase(word.text, "N")) return false;
    }
    return closing;
}

bool isNoteOrProsign(std::string_view line)
{
    return isOperatorNote(line) || isBreakLine(line) || isClosingLine(line);
}
