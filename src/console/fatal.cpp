#include "console/fatal.h"

#include <cstdlib>

#include "console/console.h"
#include "console/message_file.h"
#include "console/sound.h"
#include "console/terminal.h"

namespace {
EndHook endHook = nullptr;
}

void setEndHook(EndHook hook) { endHook = hook; }

void endProgram(int status)
{
    stopTones();
    if (endHook) endHook(status);
    presentScreen();
    restoreTerminal();
    std::exit(status);
}

void fatalError(std::string_view message, std::source_location)
{
    lineEnd(screenModel());
    writeText(message);
    closeMessageFileQuietly();
    endProgram(exitFatal);
}

void breakProgram()
{
    closeMessageFileQuietly();
    endProgram(exitBreak);
}

void endRunAbruptly(int status)
{
    closeMessageFileQuietly();
    endProgram(status);
}
