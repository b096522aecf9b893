#include "shell/setup.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/line_entry.h"
#include "console/message_file.h"
#include "radiogram/record_lines.h"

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
constexpr int refusedCallWidth = 80 - callSignPrompt.answerCol + 1;

std::string askLine(Run& run, const SetupPrompt& prompt)
{
    moveCursor(run, prompt.row, prompt.answerCol, 1);
    return promptLine(run);
}

// Asks until the answer is a call sign, in capitals as NTS traffic is
// written; a refusal rings the bell and clears the answer, as for the
// message number.
std::string askCallSign(Run& run)
{
    for (;;) {
        const std::string typed = askLine(run, callSignPrompt);
        std::string call = typed;
        for (char& ch : call)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (runEnding(run)) return call;
        // What every preamble can carry as its station of origin.
        if (isCallSignText(call)) {
            // The row shows the call as it is kept.
            if (call != typed) {
                moveCursor(run, callSignPrompt.row, callSignPrompt.answerCol);
                writeText(run, call);
            }
            return call;
        }
        writeLine(run, "\a");
        moveCursor(run, callSignPrompt.row, callSignPrompt.answerCol);
        writeLine(run, std::string(refusedCallWidth, ' '));
    }
}

// Asks until the number lies in 1..999; a refusal rings the bell and
// clears the first 20 columns of the answer.
float askMessageNumber(Run& run)
{
    for (;;) {
        moveCursor(run, numberPrompt.row, numberPrompt.answerCol, 1);
        float number = promptNumber(run);
        if (runEnding(run) || (number >= 1 && number <= 999)) return number;
        writeLine(run, "\a");
        moveCursor(run, numberPrompt.row, numberPrompt.answerCol);
        writeLine(run, std::string(refusedNumberWidth, ' '));
    }
}

void openNamedMessageFile(Run& run, OperatorProfile& profile)
{
    openMessageFile(run, profile.messageFileName);
    profile.editorTitle = " " + profile.messageFileName + " ";
}

}  // namespace

void runOperatorSetup(Run& run, Workspace& ws)
{
    OperatorProfile& profile = ws.profile;
    clearScreen(run);
    for (const SetupPrompt& prompt : prompts) {
        moveCursor(run, prompt.row, promptCol);
        writeLine(run, prompt.text);
    }
    profile.callSign = askCallSign(run) + " ";
    profile.messageNumber = askMessageNumber(run);
    profile.messageFileName = askLine(run, fileNamePrompt);
    const std::string arl = askLine(run, arlPrompt);
    profile.arlPrefix = arl == "Y" || arl == "y" ? "ARL" : "";
    profile.placeOfOrigin = askLine(run, originPrompt) + " ";
    openNamedMessageFile(run, profile);
}

void runRelaySetup(Run& run, Workspace& ws)
{
    clearScreen(run);
    moveCursor(run, fileNamePrompt.row, promptCol);
    writeLine(run, fileNamePrompt.text);
    ws.profile.messageFileName = askLine(run, fileNamePrompt);
    openNamedMessageFile(run, ws.profile);
}
