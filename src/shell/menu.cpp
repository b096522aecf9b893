#include "shell/menu.h"

#include "console/console.h"
#include "console/fatal.h"
#include "console/line_entry.h"
#include "console/message_file.h"
#include "console/recovery.h"
#include "editor/editor.h"
#include "radiogram/message_format.h"
#include "form/header_form.h"
#include "output/display.h"
#include "relay/relay_form.h"

namespace {

struct MenuLine {
    int row;
    int col;
    std::string_view text;
};

constexpr MenuLine menuLines[] = {
    {3, 27, "TARVO Message Editor v1.1"},
    {6, 30, "1.  Enter addressee/header."},
    {8, 30, "2.  Message text."},
    {10, 30, "3.  Display message."},
    {12, 30, "4.  Exit program."},
};
constexpr MenuLine selectionPrompt{15, 15, "Enter selection: "};
// Relay mode names itself under the title, and its entry 1 starts with the
// received preamble.
constexpr MenuLine relayTitle{4, 27, "Relay of received traffic"};
constexpr MenuLine relayEntry1{6, 30, "1.  Enter preamble/addressee/header."};

void drawMenu(Run& run, const Workspace& ws)
{
    clearScreen(run);
    for (const MenuLine& line : menuLines) {
        const MenuLine& shown = ws.relay.active && line.row == relayEntry1.row ? relayEntry1 : line;
        moveCursor(run, shown.row, shown.col);
        writeLine(run, shown.text);
    }
    if (ws.relay.active) {
        moveCursor(run, relayTitle.row, relayTitle.col);
        writeLine(run, relayTitle.text);
    }
    moveCursor(run, selectionPrompt.row, selectionPrompt.col);
    writeText(run, selectionPrompt.text);
}

// A relayed message: its preamble as received, the addressee and
// signature, then the relaying operator's notes.
void enterHeader(Run& run, Workspace& ws)
{
    if (!ws.relay.active) {
        runHeaderForm(run, ws);
        return;
    }
    runPreambleForm(run, ws);
    runHeaderForm(run, ws);
    runOperatorNotesForm(run, ws);
}

}  // namespace

void runMainMenu(Run& run, Workspace& ws)
{
    while (!runEnding(run)) {
        drawMenu(run, ws);
        const float selection = promptNumber(run);
        if (runEnding(run)) return;
        if (selection < 1 || selection > 4) {
            beep(run);
            continue;
        }
        switch (roundHalfEven(selection)) {
        case 1: enterHeader(run, ws); break;
        case 2: runTextEditor(run, ws); break;
        case 3: displayMessage(run, ws); break;
        default: leaveProgram(run);
        }
    }
}

void leaveProgram(Run& run)
{
    clearScreen(run);
    moveCursor(run, 8, 10);
    writeLine(run, "If you are finished typing and ready to transmit the message");
    moveCursor(run, 9, 10);
    writeLine(run, "file enter the letter B otherwise just press the RETURN.");
    const std::string answer = promptLine(run);
    if (answer == "B" || answer == "b") writeLogOffLine(run, logOffLineText);
    // A message typed but never saved is kept in the recovery file, not
    // dropped without a word.
    if (!runEnding(run)) saveUnsavedWork(run);
    closeMessageFile(run);
    clearScreen(run);
    endRun(run, ExitStatus::success);
}
