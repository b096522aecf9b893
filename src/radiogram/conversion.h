// Turning an accepted entry line into a text or a number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of a typed line as text, or nothing when the line fails.
std::optional<std::string> convertText(std::string_view line);

enum class NumberFailure { none, redo, overflow, typeMismatch };

struct NumberConversion {
    NumberFailure failure = NumberFailure::none;
    float value = 0;
};

NumberConversion convertNumber(std::string_view line);
