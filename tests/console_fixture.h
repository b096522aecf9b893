// An in-memory console for tests: keys come from a script, the screen is
// read from the model, sound is recorded and the clock is fixed.
#pragma once

#include <ctime>
#include <deque>
#include <string>
#include <string_view>

#include "console/console.h"
#include "model/keys.h"
#include "model/screen.h"
#include "edges/sound.h"

struct ScriptedConsole {
    std::deque<Key> script;
    std::timespec clock{};  // 1970-01-01 00:00:00 UTC unless a test sets it

    ScriptedConsole()
    {
        resetConsole();
        useRecordingSound();
        recordedTones().clear();
        installConsoleIo(ConsoleIo{
            // One key per read, as if the operator typed at the speed the
            // program reads; an empty script while waiting is a closed terminal.
            [this](std::deque<Key>& keys, bool wait) {
                if (script.empty()) return wait ? inputGone : inputOpen;
                keys.push_back(script.front());
                script.pop_front();
                return inputOpen;
            },
            [](ScreenModel&) {},
            [] {},
            [this] { return clock; },
        });
    }

    void type(std::string_view chars)
    {
        for (char c : chars) script.push_back(charKey(static_cast<uint8_t>(c)));
    }
    void press(Key key) { script.push_back(key); }
    void enter() { type("\r"); }

    static std::string row(int r) { return rowText(screenModel(), r); }
    // Columns from..to (inclusive) of row r.
    static std::string cells(int r, int from, int to) { return row(r).substr(from - 1, to - from + 1); }
    static const ScreenModel& model() { return screenModel(); }
};
