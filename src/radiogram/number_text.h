// The texts of numbers, dates and times as the screens and the preamble
// show them, and the rounding rule for whole numbers. Pure functions.
#pragma once

#include <ctime>
#include <string>

// The display form of a number: a leading blank unless it is negative,
// seven significant digits, fixed or exponent form.
std::string numberText(float value);
std::string dateText(std::timespec now);  // "mm-dd-yyyy", UTC
std::string timeText(std::timespec now);  // "hh:mm:ss", UTC, rounded to the second

// Rounds to the nearest whole number, a half going to the even neighbour.
int roundHalfEven(double value);
// The same as a real, for values of any size (NaN and infinities stay).
double roundToEven(double value);
