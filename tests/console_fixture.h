// An in-memory console for tests: keys come from a script, the screen is
// read from the model, sound is recorded and the clock is fixed.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "edges/sound.h"
#include "screen/keys.h"
#include "screen/screen.h"

// Every row of the run's screen as "NN|text|", one a line, for failure
// messages.
inline std::string screenDump(Run& run)
{
    std::string out;
    for (int r = 1; r <= screenRows; ++r) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d|", r);
        out += number + rowText(screenModel(run), r) + "|\n";
    }
    return out;
}

// Thrown when the program waits for a key the script does not hold: the
// test fails with the screen shown instead of ending the test binary.
struct ScriptRanOut {};

struct ScriptedConsole {
    std::deque<Key> script;
    std::timespec clock{};  // 1970-01-01 00:00:00 UTC unless a test sets it
    // When set, a wait with the script used up finds the terminal closed
    // (the run ends with ExitStatus::failure), for tests of that end.
    bool closedAtScriptEnd = false;

    // Each console is a run of its own, which the test hands to what it
    // tests.
    Run run;

    ScriptedConsole()
    {
        useRecordingSound(run.sound);
        installConsoleIo(run, ConsoleIo{
            // One key per read, as if the operator typed at the speed the
            // program reads.
            [this](std::deque<Key>& keys, bool wait) {
                if (!script.empty()) {
                    keys.push_back(script.front());
                    script.pop_front();
                    return inputOpen;
                }
                if (!wait) return inputOpen;
                if (closedAtScriptEnd) return inputGone;
                ADD_FAILURE() << "script ran out; the screen:\n" << screenDump(run);
                throw ScriptRanOut{};
            },
            [](ScreenModel&) {},
            [] {},
            [this] { return clock; },
        });
    }
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;

    void type(std::string_view chars)
    {
        for (char c : chars) script.push_back(charKey(static_cast<uint8_t>(c)));
    }
    void press(Key key) { script.push_back(key); }
    void enter() { type("\r"); }

    std::string row(int r) { return rowText(screenModel(run), r); }
    // Columns from..to (inclusive) of row r.
    std::string cells(int r, int from, int to) { return row(r).substr(from - 1, to - from + 1); }
    const ScreenModel& model() { return screenModel(run); }
};

// The run's whole screen against 25 expected rows, trailing blanks not
// counted; on a difference, only the rows that differ are shown.
inline ::testing::AssertionResult screenIs(Run& run, const std::vector<std::string>& expected)
{
    if (expected.size() != static_cast<std::size_t>(screenRows))
        return ::testing::AssertionFailure() << "expected " << screenRows << " rows, got " << expected.size();
    auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
    std::string diff;
    for (int r = 1; r <= screenRows; ++r) {
        std::string want = trimmed(expected[static_cast<std::size_t>(r - 1)]);
        std::string got = trimmed(rowText(screenModel(run), r));
        if (want == got) continue;
        diff += "row " + std::to_string(r) + "\n  expected |" + want + "|\n  actual   |" + got + "|\n";
    }
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen differs in these rows:\n" << diff;
}
