// The header form: shows the 14 header fields with their labels, leads the
// operator through them in order, holds four fields to their length limits
// (and precedence and handling to their rules)
// and puts the addressee's phone default back when it is emptied.
#include "form/header_form.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "form/field_entry.h"
#include "base/text.h"
#include "radiogram/record_lines.h"

namespace {

constexpr int labelColumn = 20;
constexpr int markerColumn = 36;
constexpr int phoneRow = fieldRow(toPhone);

// Label i of the form, in field order (index 0 unused). Each is 17
// characters, so the value starts in column 37.
constexpr std::array<std::string_view, headerFieldCount + 1> fieldLabels = {
    "",
    "    To element:  ",
    "       Address:  ",
    "          City:  ",
    "         State:  ",
    "       Zipcode:  ",
    "         Phone:  ",
    "  Msg priority:  ",
    " Handling inst:  ",
    "     Signature:  ",
    "       Address:  ",
    "          City:  ",
    "         State:  ",
    "       Zipcode:  ",
    "         Phone:  ",
};

struct LengthLimit {
    HeaderField field;
    std::size_t storedLength;  // the trailing blank included
};

// Tested in this order after every entry.
constexpr std::array<LengthLimit, 4> lengthLimits = {{
    {toState, 3},
    {toZip, 6},
    {msgPriority, 7},   // "TEST E" and its blank
    {handlingInst, 13}, // "HXB12 HXC" and more
}};

const std::string& headerValue(const Workspace& ws, int field)
{
    return ws.header[static_cast<std::size_t>(field)];
}

// The bracket to the left of fields 10 to 14 that marks the return address
// as optional; its lines cover only leading blanks of the labels.
void drawReturnAddressBracket(Run& run)
{
    const std::string rule(8, '\xC4');
    moveCursor(run, 12, 16);
    writeText(run, "\xDA" + rule);
    moveCursor(run, 13, 12);
    writeText(run, "Optional");
    moveCursor(run, 14, 12);
    writeText(run, " Return");
    moveCursor(run, 15, 12);
    writeText(run, " Address");
    moveCursor(run, 16, 16);
    writeText(run, "\xC0" + rule);
}

// A relayed message brings its precedence and handling in the preamble as
// received: the form shows them in their place and passes over them.
bool takenFromRelayPreamble(const Workspace& ws, int field)
{
    return ws.relay.active && (field == msgPriority || field == handlingInst);
}

const std::string& shownValue(const Workspace& ws, int field)
{
    if (!takenFromRelayPreamble(ws, field)) return headerValue(ws, field);
    return ws.relay.fields[field == msgPriority ? relayPrecedence : relayHandling];
}

void drawForm(Run& run, const Workspace& ws)
{
    clearScreen(run);
    for (int i = 1; i <= headerFieldCount; ++i) {
        moveCursor(run, fieldRow(i), labelColumn);
        writeText(run, fieldLabels[static_cast<std::size_t>(i)]);
        writeLine(run, shownValue(ws, i));
    }
    drawReturnAddressBracket(run);
}

// Within its length limit and, for precedence and handling, written as
// handlers write them: what the save and the check of the file accept.
bool acceptedValues(const Workspace& ws)
{
    for (const LengthLimit& limit : lengthLimits)
        if (headerValue(ws, limit.field).size() > limit.storedLength) return false;
    return isPrecedenceText(headerValue(ws, msgPriority)) && isHandlingText(headerValue(ws, handlingInst));
}

// Sounds the error tone and blanks what was just typed on the field's row.
void refuseTooLong(Run& run, const Workspace& ws, const FieldEntryState& state)
{
    playErrorTone(run);
    moveCursor(run, fieldRow(ws.cursorRow), fieldValueColumn);
    writeLine(run, std::string(state.entryBuffer.size(), ' '));
}

void restorePhoneDefault(Run& run, Workspace& ws)
{
    if (!isBlank(ws.header[toPhone])) return;
    ws.header[toPhone] = phoneDefault;
    moveCursor(run, phoneRow, fieldValueColumn);
    writeLine(run, "UNKNOWN");
}

// Enters field ws.cursorRow until it ends with a value within its limit.
void enterField(Run& run, Workspace& ws, FieldEntryState& state)
{
    int row = fieldRow(ws.cursorRow);
    for (;;) {
        ws.cursorCol = fieldValueColumn;
        state.oldValueWidth = static_cast<int>(headerValue(ws, ws.cursorRow).size());
        moveCursor(run, row, markerColumn);
        writeText(run, ">");
        const FieldEntryOutcome outcome = readFieldEntry(run, ws, state);
        if (runEnding(run)) return;
        if (outcome == FieldEntryOutcome::refused) continue;
        if (acceptedValues(ws)) break;
        refuseTooLong(run, ws, state);
    }
    restorePhoneDefault(run, ws);
    moveCursor(run, row, markerColumn);
    writeLine(run, " ");
    ws.cursorCol = fieldValueColumn;
}

}  // namespace

void runHeaderForm(Run& run, Workspace& ws)
{
    FieldEntryState state;
    drawForm(run, ws);
    for (ws.cursorRow = 1; ws.cursorRow <= headerFieldCount && !runEnding(run); ++ws.cursorRow)
        if (!takenFromRelayPreamble(ws, ws.cursorRow)) enterField(run, ws, state);
}
