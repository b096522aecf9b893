// The run a test's console operations work on: the innermost RunScope's
// (each ScriptedConsole opens one), or an idle run without keys while there
// is none. The program itself hands its one Run down from main; only the
// tests, whose helpers reach the screen from anywhere, look it up.
#pragma once

#include "console/run.h"

namespace testrun {
inline Run* active = nullptr;
}

inline Run& currentRun()
{
    if (testrun::active) return *testrun::active;
    // Never destroyed: an end may come from a death test's exit handler.
    static Run* idle = new Run;
    return *idle;
}

// Makes `run` the current run for the scope's lifetime; the run that was
// current before comes back after it (a test's console inside another's).
class RunScope {
public:
    explicit RunScope(Run& run) : outer(testrun::active) { testrun::active = &run; }
    ~RunScope() { testrun::active = outer; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    Run* outer;
};
