#include "shell/setup.h"

#include <string>

#include "console/console.h"
#include "console/line_entry.h"
#include "console/message_file.h"

namespace {

struct SetupPrompt {
    int row;
    std::string_view text;
    int answerCol;
};

constexpr SetupPrompt callSignPrompt{4, "Enter your call sign: ", 32};
constexpr SetupPrompt numberPrompt{6, "Enter beginning message number: ", 43};
constexpr SetupPrompt fileNamePrompt{8, "Enter name of message file:  ", 39};
constexpr SetupPrompt arlPrompt{10, "Use ARL abbreviated messages (Y/N): ", 45};
constexpr SetupPrompt originPrompt{12, "Place of origin (city, state): ", 41};
constexpr SetupPrompt prompts[] = {callSignPrompt, numberPrompt, fileNamePrompt, arlPrompt, originPrompt};

constexpr int promptCol = 10;
constexpr int refusedNumberWidth = 20;

std::string askLine(const SetupPrompt& prompt)
{
    moveCursor(prompt.row, prompt.answerCol, 1);
    return promptLine();
}

// Asks until the number lies in 1..999; a refusal rings the bell and
// clears the first 20 columns of the answer.
float askMessageNumber()
{
    for (;;) {
        moveCursor(numberPrompt.row, numberPrompt.answerCol, 1);
        float number = promptNumber();
        if (number >= 1 && number <= 999) return number;
        writeLine("\a");
        moveCursor(numberPrompt.row, numberPrompt.answerCol);
        writeLine(std::string(refusedNumberWidth, ' '));
    }
}

void openNamedMessageFile(OperatorProfile& profile)
{
    openMessageFile(profile.messageFileName);
    profile.editorTitle = " " + profile.messageFileName + " ";
}

}  // namespace

void runOperatorSetup(Workspace& ws)
{
    OperatorProfile& profile = ws.profile;
    clearScreen();
    for (const SetupPrompt& prompt : prompts) {
        moveCursor(prompt.row, promptCol);
        writeLine(prompt.text);
    }
    profile.callSign = askLine(callSignPrompt) + " ";
    profile.messageNumber = askMessageNumber();
    profile.messageFileName = askLine(fileNamePrompt);
    const std::string arl = askLine(arlPrompt);
    profile.arlPrefix = arl == "Y" || arl == "y" ? "ARL" : "";
    profile.placeOfOrigin = askLine(originPrompt) + " ";
    openNamedMessageFile(profile);
}

void runRelaySetup(Workspace& ws)
{
    clearScreen();
    moveCursor(fileNamePrompt.row, promptCol);
    writeLine(fileNamePrompt.text);
    ws.profile.messageFileName = askLine(fileNamePrompt);
    openNamedMessageFile(ws.profile);
}
