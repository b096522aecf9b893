// The station activity counts of a month from the traffic log, as the
// monthly report counts them: originated (third-party messages only),
// sent and received (on-the-air handling only), delivered, and their
// total; each line of the month that does not count is kept with the
// reason. Pure.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "traffic/traffic_log.h"

namespace traffic {

enum class Count { originated, sent, received, delivered };
inline constexpr std::size_t countKinds = 4;
inline constexpr std::array<std::string_view, countKinds> countNames = {"Originated", "Sent", "Received", "Delivered"};

struct NotCounted {
    std::size_t entry;   // position in the entries
    std::string reason;
};

struct MonthReport {
    std::string month;                                          // "2027-01"
    std::array<std::vector<std::size_t>, countKinds> counted;   // positions in the entries
    std::vector<NotCounted> notCounted;
    [[nodiscard]] std::size_t total() const;
};

// Counts the lines of `month` ("YYYY-MM", by their `when`).
[[nodiscard]] MonthReport countMonth(const std::vector<Entry>& entries, std::string_view month);

// The month before the one of `now`, UTC: "YYYY-MM".
[[nodiscard]] std::string previousMonth(std::time_t now);

// True for "YYYY-MM" with a month 01 to 12.
[[nodiscard]] bool isMonthText(std::string_view month);

}  // namespace traffic
