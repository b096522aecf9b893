#include "relay/relay_form.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "form/field_entry.h"
#include "radiogram/text_rules.h"
#include "relay/relay_rules.h"

namespace {

struct FormField {
    RelayField field;
    int labelRow;
    int labelColumn;
    std::string_view label;
    int valueRow;
    int valueColumn;  // the marker stands in the column before it
};

// Labels end with their colon in column 34, as the header form's do, so the
// values start in column 37 under those of the header form.
constexpr int preambleLabelColumn = 17;
// The preamble as copied, then where it came from.
constexpr std::array<FormField, relayPreambleFieldCount + 1> preambleFields = {{
    {relayNumber, 3, preambleLabelColumn, "           Number:  ", 3, fieldValueColumn},
    {relayPrecedence, 4, preambleLabelColumn, "       Precedence:  ", 4, fieldValueColumn},
    {relayHandling, 5, preambleLabelColumn, "         Handling:  ", 5, fieldValueColumn},
    {relayStation, 6, preambleLabelColumn, "Station of origin:  ", 6, fieldValueColumn},
    {relayCheck, 7, preambleLabelColumn, "            Check:  ", 7, fieldValueColumn},
    {relayPlace, 8, preambleLabelColumn, "  Place of origin:  ", 8, fieldValueColumn},
    {relayTimeFiled, 9, preambleLabelColumn, "       Time filed:  ", 9, fieldValueColumn},
    {relayDateFiled, 10, preambleLabelColumn, "       Date filed:  ", 10, fieldValueColumn},
    {relayReceivedFrom, 11, preambleLabelColumn, "    Received from:  ", 11, fieldValueColumn},
}};

// A note has 70 columns: its label stands on the row above it.
constexpr int noteColumn = 10;
constexpr std::array<FormField, 2> noteFields = {{
    {relayNoteAfterAddress, 5, noteColumn, "Operator note after the address:", 6, noteColumn},
    {relayNoteAfterSignature, 8, noteColumn, "Operator note after the signature:", 9, noteColumn},
}};
constexpr std::string_view notesTitle = "Each note is saved as a line OP NOTE and its text.";

std::string& valueOf(Workspace& ws, const FormField& field)
{
    return ws.relay.fields[static_cast<std::size_t>(field.field)];
}

void drawFields(Run& run, Workspace& ws, std::span<const FormField> fields)
{
    for (const FormField& field : fields) {
        moveCursor(run, field.labelRow, field.labelColumn);
        if (field.labelRow == field.valueRow) {
            writeText(run, field.label);
        } else {
            writeLine(run, field.label);
            moveCursor(run, field.valueRow, field.valueColumn);
        }
        writeLine(run, valueOf(ws, field));
    }
}

constexpr int bottomRow = 24;
constexpr int bottomRowWidth = 79;

// A word to the operator on the form's bottom row; an empty one clears it.
void sayOnBottomRow(Run& run, std::string_view text)
{
    moveCursor(run, bottomRow, 1);
    std::string row(text.substr(0, bottomRowWidth));
    row.resize(bottomRowWidth, ' ');
    writeText(run, row);
}

// The typed text the rules refuse leaves the row; the old value, still the
// field's, shows again, and the bottom row says what the field takes.
void refuseValue(Run& run, const FormField& field, const std::string& kept, const FieldEntryState& state)
{
    playErrorTone(run);
    sayOnBottomRow(run, relayFieldRule(field.field));
    moveCursor(run, field.valueRow, field.valueColumn);
    writeText(run, std::string(state.entryBuffer.size(), ' '));
    moveCursor(run, field.valueRow, field.valueColumn);
    writeText(run, kept);
}

void enterField(Run& run, Workspace& ws, const FormField& field, FieldEntryState& state)
{
    std::string& value = valueOf(ws, field);
    const int markerColumn = field.valueColumn - 1;
    for (;;) {
        std::string entered = value;
        int cursorCol = field.valueColumn;
        state.oldValueWidth = static_cast<int>(value.size());
        moveCursor(run, field.valueRow, markerColumn);
        writeText(run, ">");
        const FieldPlace place{entered, field.valueRow, field.valueColumn, relayTypedLimits[field.field]};
        const FieldEntryOutcome outcome = readFieldEntry(run, place, cursorCol, state);
        if (runEnding(run)) return;
        if (outcome == FieldEntryOutcome::refused) continue;
        std::string_view said;
        if (outcome == FieldEntryOutcome::stored && field.field == relayNumber) {
            // "NR" is how the number is read on a net, not part of it.
            if (const auto number = numberAfterNr(entered)) {
                entered = std::string(*number) + " ";
                said = "NR dropped: the number is saved without it";
                moveCursor(run, field.valueRow, field.valueColumn);
                writeText(run, std::string(state.entryBuffer.size(), ' '));
                moveCursor(run, field.valueRow, field.valueColumn);
                writeText(run, entered);
            }
        }
        if (outcome == FieldEntryOutcome::stored && !isRelayFieldValue(field.field, trimmed(entered))) {
            refuseValue(run, field, value, state);
            continue;
        }
        sayOnBottomRow(run, said);
        value = entered;
        break;
    }
    moveCursor(run, field.valueRow, markerColumn);
    writeLine(run, " ");
}

void runForm(Run& run, Workspace& ws, std::span<const FormField> fields)
{
    FieldEntryState state;
    for (const FormField& field : fields) {
        if (runEnding(run)) return;
        enterField(run, ws, field, state);
    }
}

}  // namespace

void runPreambleForm(Run& run, Workspace& ws)
{
    clearScreen(run);
    drawFields(run, ws, preambleFields);
    runForm(run, ws, preambleFields);
}

void runOperatorNotesForm(Run& run, Workspace& ws)
{
    clearScreen(run);
    moveCursor(run, 3, noteColumn);
    writeLine(run, notesTitle);
    drawFields(run, ws, noteFields);
    runForm(run, ws, noteFields);
}
