// What the console needs from whatever shows its screen model and delivers
// its keys: a terminal, or a test's script. The console layer owns the one
// model and key queue; a ConsoleIo only moves keys in and frames out.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>

#include "screen/keys.h"
#include "screen/screen.h"

// What a key read found besides keys: the input is still open, it has gone
// for good (the terminal closed), or a termination signal arrived.
struct InputStatus {
    enum State : uint8_t { open, gone, signalled };
    State state = open;
    int signal = 0;  // the signal's number, when signalled
    bool operator==(const InputStatus&) const = default;
};

inline constexpr InputStatus inputOpen{};
inline constexpr InputStatus inputGone{InputStatus::gone, 0};
constexpr InputStatus inputSignalled(int signal) { return {InputStatus::signalled, signal}; }

struct ConsoleIo {
    // Appends the keys that have arrived to `keys`. With `wait` it blocks
    // until at least one key is there, the input ends or a signal arrives.
    std::function<InputStatus(std::deque<Key>& keys, bool wait)> readKeys;
    // Brings the terminal up to date with the model.
    std::function<void(ScreenModel& model)> present;
    // Sounds the terminal's bell.
    std::function<void()> bell;
    // The system clock (UTC seconds and nanoseconds).
    std::function<std::timespec()> now;
};
