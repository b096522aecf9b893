// The program's entry point: the terminal, the start-up screens, the setup
// and the main menu, which ends the run.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <unistd.h>

#include "console/console.h"
#include "console/fatal.h"
#include "edges/terminal.h"
#include "shell/menu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "workspace/workspace.h"

namespace {

constexpr const char* usageText =
    "Usage: tarvo [--help | --version]\n"
    "\n"
    "Prepares NTS radiograms and appends them to a message file, an upload\n"
    "script for a packet-radio bulletin board. Run it in a terminal of at\n"
    "least 80x25: it asks for the operator's settings on the screen.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("tarvo %s\n", TARVO_VERSION);
            return 0;
        }
        const bool asked = std::strcmp(argv[1], "--help") == 0;
        std::fputs(usageText, asked ? stdout : stderr);
        return asked ? 0 : 2;
    }
    TerminalStart terminal = startTerminal(STDIN_FILENO, STDOUT_FILENO);
    if (!terminal.started) {
        std::fprintf(stderr, "tarvo: %s\n", terminal.error.c_str());
        return 1;
    }
    installConsoleIo(std::move(terminal.io));
    Workspace ws = makeWorkspace();
    showTitleScreen();
    if (!confirmDateTime()) endProgram(exitNormal);
    runOperatorSetup(ws);
    runMainMenu(ws);
}
