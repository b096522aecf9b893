#include "shell/menu.h"

#include "console/console.h"
#include "console/fatal.h"
#include "console/line_entry.h"
#include "console/message_file.h"
#include "editor/editor.h"
#include "form/header_form.h"
#include "output/display.h"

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

void drawMenu()
{
    clearScreen();
    for (const MenuLine& line : menuLines) {
        moveCursor(line.row, line.col);
        writeLine(line.text);
    }
    moveCursor(selectionPrompt.row, selectionPrompt.col);
    writeText(selectionPrompt.text);
}

}  // namespace

void runMainMenu(Workspace& ws)
{
    for (;;) {
        drawMenu();
        const float selection = promptNumber();
        if (selection < 1 || selection > 4) {
            beep();
            continue;
        }
        switch (roundHalfEven(selection)) {
        case 1: runHeaderForm(ws); break;
        case 2: runTextEditor(ws); break;
        case 3: displayMessage(ws); break;
        default: leaveProgram();
        }
    }
}

void leaveProgram()
{
    clearScreen();
    moveCursor(8, 10);
    writeLine("If you are finished typing and ready to transmit the message");
    moveCursor(9, 10);
    writeLine("file enter the letter B otherwise just press the RETURN.");
    const std::string answer = promptLine();
    if (answer == "B" || answer == "b") writeLogOffLine("B");
    closeMessageFile();
    clearScreen();
    endProgram(exitNormal);
}
