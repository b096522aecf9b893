// `tarvo log` and `tarvo report`: the station's traffic log as columns or
// as stored, and the station activity counts of a month from it.
#pragma once

#include <cstdio>
#include <span>

inline constexpr int logCommandDone = 0;
inline constexpr int logCommandRefused = 2;

int runLogCommand(std::span<const char* const> args, std::FILE* out, std::FILE* err);
int runReportCommand(std::span<const char* const> args, std::FILE* out, std::FILE* err);
