#include "output/shown_message.h"

#include <cstddef>

#include "output/preamble.h"
#include "relay/relay_rules.h"

namespace {

void insertAt(std::vector<std::string>& lines, std::size_t index, std::string line)
{
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

// The notes go after the addressee's lines and after the signature with the
// return lines that belong to it, just before "/EX", in the record and in
// the preview alike. The preview has one empty line more above the first.
void addOperatorNotes(const RelayState& relay, ShownMessage& shown)
{
    if (const auto note = operatorNoteLine(relay.fields[relayNoteAfterSignature])) {
        insertAt(shown.record.lines, shown.record.lines.size() - 1, *note);
        insertAt(shown.preview, shown.preview.size() - 1, *note);
    }
    if (const auto note = operatorNoteLine(relay.fields[relayNoteAfterAddress])) {
        insertAt(shown.record.lines, recordHeadLines, *note);
        insertAt(shown.preview, recordHeadLines + 1, *note);
    }
}

ShownMessage buildRelayMessage(const Workspace& ws)
{
    const CheckComparison check = compareCheck(ws.relay.fields[relayCheck], countCheck(ws), textHoldsArl(ws));
    ShownMessage shown;
    shown.record = buildMessageRecord({ws.header, ws.text}, relayPreambleLine(ws.relay, check.saved));
    shown.preview = previewLines(shown.record);
    addOperatorNotes(ws.relay, shown);
    shown.checkComparison = checkComparisonText(check, !findRecordFault(shown.record));
    return shown;
}

}  // namespace

ShownMessage buildShownMessage(Run& run, const Workspace& ws)
{
    if (ws.relay.active) return buildRelayMessage(ws);
    ShownMessage shown;
    shown.record = buildMessageRecord({ws.header, ws.text}, buildPreamble(run, ws));
    shown.preview = previewLines(shown.record);
    shown.arlNote = arlNote(ws);
    return shown;
}
