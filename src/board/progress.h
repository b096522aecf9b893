// The status line of a board command while it talks to a slow board:
// what the session does now and for how many seconds, one line on a
// terminal that is rewritten in place once a second, cleared for each
// decided line the command prints. A link that is not up after 10 seconds
// is said once, with what it waits for, whether or not on a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

inline constexpr int slowLinkSeconds = 10;

struct ProgressLine {
    std::FILE* terminal = nullptr;  // where the status line shows; none: not shown
    std::FILE* notices = nullptr;   // where the slow link is said; none: not said
    std::string command;            // "tarvo send", the notice's start
    std::size_t width = 80;         // the terminal's columns

    std::mutex mutex;
    std::string step;               // what is done now
    std::chrono::steady_clock::time_point since;
    std::string linkWait;           // while the link is not up: what it waits for; else empty
    std::chrono::steady_clock::time_point linkSince;  // when the link began to come up
    bool slowLinkSaid = false;
    std::size_t shown = 0;          // characters of the status line on the terminal
    int wake[2] = {-1, -1};         // a byte here ends the ticker
    std::thread ticker;

    ProgressLine() = default;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();
};

// The status line for `step` after `seconds`, in at most `width - 1`
// columns (so that the terminal does not wrap it).
[[nodiscard]] std::string progressText(std::string_view step, int seconds, std::size_t width);

// What a link that is not up says after slowLinkSeconds.
[[nodiscard]] std::string slowLinkText(std::string_view command, std::string_view waitingFor);

// Starts the line: shown on `err` when it is a terminal and `line`, the
// slow link said on `err` when `notices`.
void startProgress(ProgressLine& progress, std::string_view command, std::FILE* err, bool line, bool notices);

// The session's next step; its seconds count from now.
void setProgressStep(ProgressLine& progress, std::string_view step);

// The link is being brought up, waiting for `waitingFor`; empty once it is up.
void setLinkWait(ProgressLine& progress, std::string_view waitingFor);

// Prints a decided line on `out`, the status line cleared first and shown
// again after.
void printDecided(ProgressLine& progress, std::FILE* out, std::string_view line);

// Clears the status line and ends the ticker; the command prints freely after.
void stopProgress(ProgressLine& progress);
