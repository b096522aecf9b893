// The program's entry point: the terminal, the start-up screens, the setup
// and the main menu, which ends the run.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "console/console.h"
#include "console/fatal.h"
#include "console/terminal.h"
#include "model/usage_error.h"
#include "shell/menu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "shell/workspace.h"

namespace {

constexpr const char* usageText =
    "Usage: tarvo [--help | --version]\n"
    "\n"
    "Prepares NTS radiograms and appends them to a message file, an upload\n"
    "script for a packet-radio bulletin board. Run it in a terminal of at\n"
    "least 80x25: it asks for the operator's settings on the screen.\n";

// A wrong command line: what was wrong and where to look, on standard error.
int reportUsageError(std::string_view problem)
{
    std::fputs(usageErrorText(problem).c_str(), stderr);
    return exitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("tarvo %s\n", TARVO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[1], "--help") == 0) {
            std::fputs(usageText, stdout);
            return 0;
        }
        return reportUsageError(unknownArgumentProblem(argv[1]));
    }
    std::string error;
    if (!startTerminal(STDIN_FILENO, STDOUT_FILENO, error)) {
        std::fprintf(stderr, "tarvo: %s\n", error.c_str());
        return 1;
    }
    Workspace ws = makeWorkspace();
    showTitleScreen();
    if (!confirmDateTime()) endProgram(exitNormal);
    runOperatorSetup(ws);
    runMainMenu(ws);
}
