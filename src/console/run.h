// The one record of a full-screen run: the console (screen model, key
// queue, the ConsoleIo that moves keys in and frames out, the counters),
// the file edge, the message-file channel, the tone player, the end under way and the
// source of unsaved work. `main` makes it and hands it to every screen and
// console operation; a test makes a new one for each run. Once its end is
// decided the screens return to main, which ends the process.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "edges/file_channel.h"
#include "edges/process_end.h"
#include "edges/sound.h"
#include "screen/console_io.h"
#include "screen/keys.h"
#include "screen/screen.h"

// Counters of what the console sounded, for tests and diagnostics.
struct ConsoleStats {
    int bells = 0;
    int errorTones = 0;
};

// What a save would write for the operator's unsaved work at this moment,
// or an empty text when there is none. Installed by the program's shell.
using UnsavedWorkSource = std::function<std::string()>;

// Until a terminal or a test installs its own, the console has no keys.
ConsoleIo idleConsoleIo();

struct Run {
    ScreenModel model = makeScreenModel();
    std::deque<Key> keys;
    ConsoleIo io = idleConsoleIo();
    ConsoleStats stats;
    FileEdge disk;  // every file of the run goes through it
    MessageChannel channel;
    Sound sound;
    RunEnd end;
    ScreenModel lastFrame;  // the screen when the end was decided, for the end to show
    UnsavedWorkSource unsavedWork;
    bool recoveryTried = false;  // one recovery file a run, whichever end comes first
};
