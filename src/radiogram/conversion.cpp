// Turning an accepted entry line into a text or a number. Both are pure
// functions of the line; the caller shows the failure messages.
#include "radiogram/conversion.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

int hexValue(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view skipLeadingBlanks(std::string_view s)
{
    std::size_t first = s.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

bool onlyBlanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

NumberConversion fail(NumberFailure failure) { return {failure, 0}; }
NumberConversion success(float value) { return {NumberFailure::none, value == 0 ? 0.0f : value}; }

// The &H, &O and & forms; `s` starts after the "&". Blanks count as
// characters inside them, so only trailing blanks may follow the digits.
NumberConversion convertRadixForm(std::string_view s)
{
    unsigned base = 8;
    if (!s.empty() && (s[0] == 'H' || s[0] == 'h')) {
        base = 16;
        s.remove_prefix(1);
    } else if (!s.empty() && (s[0] == 'O' || s[0] == 'o')) {
        s.remove_prefix(1);
    }
    std::uint64_t value = 0;
    std::size_t used = 0;
    for (; used < s.size(); ++used) {
        int digit = base == 16 ? hexValue(s[used]) : (isOctalDigit(s[used]) ? s[used] - '0' : -1);
        if (digit < 0) break;
        value = value * base + static_cast<unsigned>(digit);
        // More than 32 bits has no sensible meaning here; refuse it.
        if (value > 0xFFFFFFFFu) return fail(NumberFailure::redo);
    }
    if (used == 0 || !onlyBlanks(s.substr(used))) return fail(NumberFailure::redo);
    // Values that fit in 16 bits are two's-complement numbers: &HFFFF is -1.
    long long number = static_cast<long long>(value);
    if (number >= 32768 && number < 65536) number -= 65536;
    return success(static_cast<float>(number));
}

// The parts of a decimal number, blanks already removed.
struct DecimalForm {
    bool negative = false;
    std::string mantissa;  // digits and at most one '.'
    int mantissaDigits = 0;
    bool hasPoint = false;
    bool hasExponent = false;
    bool exponentNegative = false;
    std::string exponentDigits;
    char typeMark = 0;
};

[[nodiscard]] bool parseDecimalForm(std::string_view s, DecimalForm& form)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) form.negative = s[i++] == '-';
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            ++form.mantissaDigits;
        } else if (s[i] == '.' && !form.hasPoint) {
            form.hasPoint = true;
        } else {
            break;
        }
        form.mantissa += s[i];
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        form.hasExponent = true;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) form.exponentNegative = s[i++] == '-';
        while (i < s.size() && isDigit(s[i])) form.exponentDigits += s[i++];
    }
    if (i < s.size() && (s[i] == '!' || s[i] == '#' || s[i] == '%' || s[i] == '&')) form.typeMark = s[i++];
    if (i != s.size()) return false;
    // Without a single digit only a sign (or a bare point) is a number: 0.
    return form.mantissaDigits > 0 || (!form.hasExponent && form.typeMark == 0);
}

bool writtenAsWhole(const DecimalForm& form) { return !form.hasPoint && !form.hasExponent; }

// The whole number written by the digits, when it lies within `limit`
// (negative values down to -limit - 1).
bool wholeWithin(const DecimalForm& form, long long limit)
{
    std::size_t first = form.mantissa.find_first_not_of('0');
    std::string digits = first == std::string::npos ? "0" : form.mantissa.substr(first);
    if (digits.size() > 18) return false;
    long long value = std::atoll(digits.c_str());
    return form.negative ? value <= limit + 1 : value <= limit;
}

// Rounds the written value once, to the nearest single-precision real.
NumberConversion roundToSingle(const DecimalForm& form)
{
    std::string text = form.negative ? "-" : "";
    text += form.mantissaDigits > 0 ? form.mantissa : "0";
    if (!form.exponentDigits.empty()) text += (form.exponentNegative ? "e-" : "e") + form.exponentDigits;
    float value = std::strtof(text.c_str(), nullptr);
    if (value == HUGE_VALF || value == -HUGE_VALF) return fail(NumberFailure::overflow);
    return success(value);
}

}  // namespace

std::optional<std::string> convertText(std::string_view line)
{
    std::string_view s = skipLeadingBlanks(line);
    if (!s.empty() && s[0] == '"') {
        s.remove_prefix(1);
        std::size_t close = s.find('"');
        if (close == std::string_view::npos) return std::string(s);
        if (!onlyBlanks(s.substr(close + 1))) return std::nullopt;
        return std::string(s.substr(0, close));
    }
    std::size_t last = s.find_last_not_of(' ');
    s = last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
    if (s.find(',') != std::string_view::npos) return std::nullopt;
    return std::string(s);
}

NumberConversion convertNumber(std::string_view line)
{
    std::string_view s = skipLeadingBlanks(line);
    if (!s.empty() && s[0] == '&') return convertRadixForm(s.substr(1));

    std::string compact;
    for (char c : s)
        if (c != ' ') compact += c;
    DecimalForm form;
    if (!parseDecimalForm(compact, form)) return fail(NumberFailure::redo);
    if (form.typeMark == '%' && !(writtenAsWhole(form) && wholeWithin(form, 32767)))
        return fail(NumberFailure::typeMismatch);
    if (form.typeMark == '&') {
        if (!writtenAsWhole(form)) return fail(NumberFailure::typeMismatch);
        // A whole number beyond 32 bits with this mark has no sensible meaning.
        if (!wholeWithin(form, 2147483647)) return fail(NumberFailure::redo);
    }
    return roundToSingle(form);
}
