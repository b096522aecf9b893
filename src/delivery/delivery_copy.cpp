#include "delivery/delivery_copy.h"

#include <array>
#include <cstdio>

#include "radiogram/arl_table.h"
#include "radiogram/record_lines.h"
#include "radiogram/text_rules.h"

namespace delivery {

namespace {

std::vector<std::string_view> wordsOf(std::string_view text)
{
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        at = end == std::string_view::npos ? text.size() : end;
    }
    return words;
}

int figuresValue(std::string_view figures)
{
    if (figures.empty() || figures.size() > 4 || !allDigits(figures)) return -1;
    int value = 0;
    for (const char c : figures) value = value * 10 + (c - '0');
    return value;
}

std::string dutyOf(char letter, std::string_view figures, const std::string& hold)
{
    const std::string n(figures);
    switch (letter) {
    case 'A':
        return n.empty() ? "collect telephone delivery authorized (no limit of miles given)"
                         : "collect telephone delivery authorized within " + n + " miles";
    case 'B':
        return "cancel if not delivered within " + (n.empty() ? std::string("the hours (none given)") : n + " hours") +
               " of filing, and service the originating station";
    case 'C': return "report date and time of delivery to the originating station";
    case 'D':
        return "report to the originating station the station from which received, with date and time, and the "
               "station to which relayed, with date and time, or, if delivered, the date, time and method of delivery";
    case 'E': return "get a reply from the addressee";
    case 'F': return "hold delivery until " + (hold.empty() ? std::string("the date (none given)") : hold);
    case 'G':
        return "delivery by mail or toll call not required, and if toll or other expense is involved, cancel and "
               "service the originating station";
    default: return "no such handling code";
    }
}

std::string stamp(std::time_t at, bool local)
{
    std::tm tm{};
    if (local) localtime_r(&at, &tm);
    else gmtime_r(&at, &tm);
    char text[32];
    std::strftime(text, sizeof text, local ? "%H:%M" : "%Y-%m-%d %H:%M", &tm);
    return text;
}

std::optional<int> monthOfName(std::string_view word)
{
    static constexpr std::array<std::string_view, 12> names = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (word.size() < 3) return std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (startsWithIgnoringCase(word, names[i])) return static_cast<int>(i) + 1;
    return std::nullopt;
}

std::time_t utcOf(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return timegm(&tm);
}

int yearOf(std::time_t at)
{
    std::tm tm{};
    gmtime_r(&at, &tm);
    return tm.tm_year + 1900;
}

struct Day {
    int year = 0, month = 0, day = 0;
};

// "920314", "JAN 3", "1-3-27" / "1-3-2027".
std::optional<Day> dayOfDate(std::string_view date, std::time_t now, int hour, int minute)
{
    if (date.size() == 6 && allDigits(date)) {
        const int yy = figuresValue(date.substr(0, 2));
        return Day{yy >= 70 ? 1900 + yy : 2000 + yy, figuresValue(date.substr(2, 2)), figuresValue(date.substr(4, 2))};
    }
    const std::vector<std::string_view> words = wordsOf(date);
    if (words.size() == 2 && monthOfName(words[0])) {
        Day d{yearOf(now), *monthOfName(words[0]), figuresValue(words[1])};
        if (utcOf(d.year, d.month, d.day, hour, minute) > now) --d.year;
        return d;
    }
    const std::size_t dash1 = date.find_first_of("-/");
    const std::size_t dash2 = dash1 == std::string_view::npos ? dash1 : date.find_first_of("-/", dash1 + 1);
    if (dash2 == std::string_view::npos) return std::nullopt;
    int year = figuresValue(date.substr(dash2 + 1));
    if (year >= 0 && year < 100) year += year >= 70 ? 1900 : 2000;
    return Day{year, figuresValue(date.substr(0, dash1)), figuresValue(date.substr(dash1 + 1, dash2 - dash1 - 1))};
}

bool valid(const Day& d)
{
    if (d.year < 1970 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return false;
    std::tm tm{};
    const std::time_t at = utcOf(d.year, d.month, d.day, 0, 0);
    gmtime_r(&at, &tm);
    return tm.tm_mday == d.day;  // not a 31st of a month of 30 days
}

// Where the fill-in words go: one to each blank, the second blank (the
// only one, for a text of one) taking what the others leave over.
std::vector<std::string> fillInsFor(int blanks, const std::vector<std::string_view>& words)
{
    std::vector<std::string> fills(static_cast<std::size_t>(blanks));
    if (blanks == 0) return fills;
    const std::size_t count = words.size();
    const std::size_t wide = blanks == 1 ? 0 : 1;
    const std::size_t others = static_cast<std::size_t>(blanks) - 1;
    std::size_t at = 0;
    for (std::size_t blank = 0; blank < fills.size() && at < count; ++blank) {
        std::size_t take = 1;
        if (blank == wide) take = count > others ? count - others : 1;
        for (std::size_t k = 0; k < take && at < count; ++k, ++at) {
            if (!fills[blank].empty()) fills[blank] += ' ';
            fills[blank] += words[at];
        }
    }
    return fills;
}

std::string filledText(const ArlText& arl, const std::vector<std::string>& fills)
{
    static constexpr std::string_view blank = "_____";
    std::string out;
    std::string_view rest = arl.text;
    for (const std::string& fill : fills) {
        const std::size_t at = rest.find(blank);
        if (at == std::string_view::npos) break;
        out += rest.substr(0, at);
        out += fill.empty() ? std::string(blank) : fill;
        rest.remove_prefix(at + blank.size());
    }
    return out + std::string(rest);
}

}  // namespace

std::vector<std::string> handlingDuties(std::string_view handling)
{
    std::vector<std::string> duties;
    const HandlingCodes codes = parseHandlingCodes(handling);
    for (std::size_t i = 0; i < codes.count; ++i) {
        const HandlingCode& code = codes.codes[i];
        for (std::size_t k = 0; k < code.letters.size(); ++k) {
            const bool last = k + 1 == code.letters.size();
            const std::string_view figures = last ? code.number : std::string_view();
            const char letter = upper(code.letters[k]);
            duties.push_back("HX" + std::string(1, letter) + std::string(figures) + ": " +
                             dutyOf(letter, figures, std::string()));
        }
    }
    return duties;
}

std::optional<FiledTime> filedTime(std::string_view time, std::string_view date, std::time_t now)
{
    const std::string_view figures = time.substr(0, 4);
    const int hhmm = figuresValue(figures);
    if (figures.size() != 4 || hhmm < 0 || hhmm / 100 > 23 || hhmm % 100 > 59) return std::nullopt;
    const std::optional<Day> day = dayOfDate(trimmed(date), now, hhmm / 100, hhmm % 100);
    if (!day || !valid(*day)) return std::nullopt;
    const bool zulu = time.size() > 4 && upper(time[4]) == 'Z';
    return FiledTime{utcOf(day->year, day->month, day->day, hhmm / 100, hhmm % 100), !zulu};
}

std::optional<int> cancelHours(std::string_view handling)
{
    const HandlingCodes codes = parseHandlingCodes(handling);
    for (std::size_t i = 0; i < codes.count; ++i) {
        const HandlingCode& code = codes.codes[i];
        if (!code.letters.empty() && upper(code.letters.back()) == 'B') {
            const int hours = figuresValue(code.number);
            if (hours > 0) return hours;
        }
    }
    return std::nullopt;
}

std::optional<FiledTime> cancelTime(const InboxMessage& message, std::time_t now)
{
    const std::optional<int> hours = cancelHours(message.handling);
    if (!hours) return std::nullopt;
    std::optional<FiledTime> filed = filedTime(message.time, message.date, now);
    if (filed) filed->at += static_cast<std::time_t>(*hours) * 3600;
    return filed;
}

std::string dueText(const FiledTime& due)
{
    return stamp(due.at, false) + " UTC (" + stamp(due.at, true) + " local)" +
           (due.takenAsUtc ? " (filed time taken as UTC)" : "");
}

std::string holdDate(const InboxMessage& message, std::time_t now)
{
    const HandlingCodes codes = parseHandlingCodes(message.handling);
    int day = -1;
    for (std::size_t i = 0; i < codes.count; ++i)
        if (!codes.codes[i].letters.empty() && upper(codes.codes[i].letters.back()) == 'F')
            day = figuresValue(codes.codes[i].number);
    const std::optional<FiledTime> filed = filedTime(message.time, message.date, now);
    if (day < 1 || day > 31 || !filed) return {};
    std::tm tm{};
    gmtime_r(&filed->at, &tm);
    Day next{tm.tm_year + 1900, tm.tm_mon + 1, day};
    if (day <= tm.tm_mday) ++next.month;
    for (int tries = 0; tries < 24; ++tries) {
        if (next.month > 12) next = Day{next.year + 1, 1, day};
        if (valid(next)) {
            char text[48];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", next.year, next.month, next.day);
            return text;
        }
        ++next.month;
    }
    return {};
}

std::string dueSummary(const InboxMessage& message, std::time_t now)
{
    std::string due;
    const auto add = [&due](const std::string& part) { due += (due.empty() ? "" : "; ") + part; };
    if (const auto cancel = cancelTime(message, now))
        add("cancel " + stamp(cancel->at, false) + "Z/" + stamp(cancel->at, true) + (cancel->takenAsUtc ? "?" : ""));
    if (const std::string hold = holdDate(message, now); !hold.empty()) add("hold to " + hold);
    const HandlingCodes codes = parseHandlingCodes(message.handling);
    bool reply = false;
    for (std::size_t i = 0; i < codes.count; ++i)
        for (const char letter : codes.codes[i].letters)
            reply = reply || upper(letter) == 'C' || upper(letter) == 'D' || upper(letter) == 'E';
    if (reply) add("reply owed");
    return due;
}

std::string spelledText(const std::vector<std::string>& text)
{
    std::vector<std::string_view> words;
    for (const std::string& line : text)
        for (std::string_view word : wordsOf(line)) words.push_back(word);
    std::string out;
    const auto put = [&out](std::string_view part) { out += (out.empty() ? "" : " ") + std::string(part); };
    for (std::size_t i = 0; i < words.size();) {
        int number = 0;
        std::size_t used = 0;
        if (equalsIgnoringCase(words[i], "ARL") && i + 1 < words.size()) {
            number = numberWordValue(words[i + 1]);
            used = number > 0 ? 2 : 0;
            if (number >= 20 && number % 10 == 0 && i + 2 < words.size()) {
                const int unit = numberWordValue(words[i + 2]);
                if (unit >= 1 && unit <= 9) number += unit, used = 3;
            }
        }
        const ArlText* arl = used > 0 ? findArlText(number) : nullptr;
        if (arl == nullptr) {
            put(words[i++]);
            continue;
        }
        i += used;
        std::vector<std::string_view> fillWords;
        if (arl->blanks > 0)
            while (i < words.size() && !equalsIgnoringCase(words[i], "X") && !equalsIgnoringCase(words[i], "ARL"))
                fillWords.push_back(words[i++]);
        put(filledText(*arl, fillInsFor(arl->blanks, fillWords)));
    }
    return out;
}

std::string phoneGroups(std::string_view phone)
{
    std::string figures;
    for (const char c : phone)
        if (c >= '0' && c <= '9') figures += c;
    if (figures.size() == 10) return figures.substr(0, 3) + "-" + figures.substr(3, 3) + "-" + figures.substr(6);
    if (figures.size() == 7) return figures.substr(0, 3) + "-" + figures.substr(3);
    return std::string(trimmed(phone));
}

std::vector<std::string> wrapped(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::string_view word : wordsOf(text)) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        while (word.size() > width) {
            lines.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> deliveryCopy(const InboxMessage& message, std::time_t now, std::size_t width)
{
    std::vector<std::string> copy;
    const auto add = [&copy, width](std::string_view text) {
        for (std::string& line : wrapped(text, width)) copy.push_back(std::move(line));
    };
    add("To: " + (message.addressee.empty() ? std::string("(no addressee)") : message.addressee.front()));
    for (std::size_t i = 1; i < message.addressee.size(); ++i) add("    " + message.addressee[i]);
    copy.push_back("Phone: " + (message.phone.empty() ? std::string("(none)") : phoneGroups(message.phone)));
    copy.emplace_back();
    add(spelledText(message.text));
    copy.emplace_back();
    add("Signed: " + message.signature);
    add("From " + message.station + " at " + message.place + ", number " + message.number + ", filed " +
        message.time + " " + message.date);
    const std::string hold = holdDate(message, now);
    for (std::string duty : handlingDuties(message.handling)) {
        if (duty.starts_with("HXF") && !hold.empty())
            duty = duty.substr(0, duty.find(':')) + ": hold delivery until " + hold;
        if (duty.starts_with("HXB"))
            if (const auto due = cancelTime(message, now)) duty += "; due " + dueText(*due);
        add(duty);
    }
    return copy;
}

}  // namespace delivery
