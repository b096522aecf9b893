#include "radiogram/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string fixedForm(const std::string& d, int e)
{
    int n = static_cast<int>(d.size());
    int p = n + e;
    if (p <= 0) return "." + std::string(-p, '0') + d;
    if (e >= 0) return d + std::string(e, '0');
    return d.substr(0, p) + "." + d.substr(p);
}

std::string exponentForm(const std::string& d, int e)
{
    int shown = e + static_cast<int>(d.size()) - 1;
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    std::string text = d.substr(0, 1);
    if (d.size() > 1) text += "." + d.substr(1);
    return text + exponent;
}

}  // namespace

std::string dateText(std::timespec now)
{
    std::tm utc{};
    std::time_t seconds = now.tv_sec;
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900);
    return buffer;
}

// The hour is not wrapped: the last half second of a day reads 24:00:00,
// on the date of that same instant.
std::string timeText(std::timespec now)
{
    long long secondOfDay = ((now.tv_sec % 86400) + 86400) % 86400;
    if (now.tv_nsec >= 500000000) ++secondOfDay;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", secondOfDay / 3600, secondOfDay / 60 % 60,
                  secondOfDay % 60);
    return buffer;
}

// Adding 2^52 leaves no bits for a fraction, so the sum is rounded to a
// whole number, a half to the even one, and taking 2^52 away again is exact.
// Done by hand because the library's rounding functions live in libm, which
// the program would otherwise load at every start for this alone.
double roundToEven(double value)
{
    constexpr double noFractionFrom = 4503599627370496.0;  // 2^52: every double this large is whole
    if (!(value > -noFractionFrom && value < noFractionFrom)) return value;
    double shift = value < 0 ? -noFractionFrom : noFractionFrom;
    return (value + shift) - shift;
}

int roundHalfEven(double value)
{
    return static_cast<int>(roundToEven(value));
}

std::string numberText(float value)
{
    if (value == 0) return " 0";
    std::string text = value < 0 ? "-" : " ";
    // No number the program keeps gets here; the guard keeps the digit
    // scan below from reading past a text without an exponent.
    if (std::isnan(value)) return " NAN";
    if (std::isinf(value)) return text + "INF";

    // The exact decimal expansion of the single-precision value, then seven
    // significant digits, a half rounding up.
    char expansion[64];
    std::snprintf(expansion, sizeof expansion, "%.40e", std::fabs(static_cast<double>(value)));
    std::string digits{expansion[0]};
    digits.append(expansion + 2, 7);
    int exponent10 = std::atoi(std::strchr(expansion, 'e') + 1);
    long mantissa = std::atol(digits.substr(0, 7).c_str());
    if (digits[7] >= '5') ++mantissa;
    if (mantissa == 10000000) {
        mantissa = 1000000;
        ++exponent10;
    }
    std::string d = std::to_string(mantissa);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    int n = static_cast<int>(d.size());
    int e = exponent10 - n + 1;  // the magnitude is d x 10^e
    return text + (std::abs(e) <= 7 && n + e <= 7 ? fixedForm(d, e) : exponentForm(d, e));
}
