#include "radiogram/message_record.h"

#include "radiogram/message_format.h"
#include "radiogram/radiogram.h"
#include "radiogram/radiogram_rules.h"
#include "radiogram/record_lines.h"
#include "base/text.h"

namespace {


void addIfNotBlank(std::vector<std::string>& lines, const std::string& value)
{
    if (!isBlank(value)) lines.push_back(value);
}

// The state is what the routing line carries after its start, the zip (as
// the subject line has it after its own start) and "@ NTS".
std::string_view routedState(const std::vector<std::string>& lines)
{
    const std::string_view send = lines[sendLineAt];
    const std::size_t zipLength = lines[subjectLineAt].size() - subjectLineStart.size();
    const std::size_t at = sendLineStart.size() + zipLength + sendLineRoute.size();
    return at < send.size() ? send.substr(at) : std::string_view();
}

// The record through the rules the check of the message file applies to
// it, read back from its lines as the check reads them.
Findings ruleFindings(const MessageRecord& record)
{
    const auto& lines = record.lines;
    const int lineCount = static_cast<int>(lines.size());
    const auto line = [&lines](int index) -> std::string_view { return lines[static_cast<std::size_t>(index)]; };
    // A relayed message may carry operators' notes after the address and
    // after the signature: no part of the text or the return lines, as the
    // check reads them.
    int textAt = recordHeadLines;
    while (textAt < lineCount && isOperatorNote(line(textAt))) ++textAt;
    const int textEnd = textAt + record.textLines;
    if (lineCount < textEnd + 2) return {};
    int lastReturnLine = lineCount - 2;  // before "/EX"
    while (lastReturnLine > textEnd && isOperatorNote(line(lastReturnLine))) --lastReturnLine;
    const auto number = [](int index) { return index + 1; };
    Findings out;
    const SendLine send = parseSendLine(lines[sendLineAt]);
    checkZip(out, number(sendLineAt), send.to);
    checkRouteState(out, number(sendLineAt), send.state);
    TextFacts facts;
    for (int i = textAt; i < textEnd; ++i) addTextLine(facts, lines[static_cast<std::size_t>(i)], number(i));
    finishText(facts);
    constexpr int phoneAt = addresseeLinesAt + addresseeLineCount - 1;
    const std::string_view phone = line(phoneAt);
    std::string_view town = stateOfTownLine(phone).empty() ? line(phoneAt - 1) : phone;
    checkZipAgainstStates(out, number(sendLineAt), send.to, send.state, stateOfTownLine(town));
    std::vector<Word> words;
    const Preamble preamble = parsePreamble(line(preambleLineAt), words);
    checkPreambleFields(out, number(preambleLineAt), preamble, facts);
    checkPhone(out, number(phoneAt), phone);
    // The return lines stand between the signature and "/EX".
    if (lastReturnLine > textEnd) checkPhone(out, number(lastReturnLine), line(lastReturnLine));
    for (int i = textAt; i < textEnd; ++i) checkTextCharacters(out, number(i), lines[static_cast<std::size_t>(i)]);
    checkTextLength(out, facts);
    checkPreambleCapitals(out, number(preambleLineAt), line(preambleLineAt), preamble);
    for (int i = addresseeLinesAt; i + 1 < lineCount; ++i)
        if (!isNoteOrProsign(lines[static_cast<std::size_t>(i)])) checkCapitals(out, number(i), lines[static_cast<std::size_t>(i)]);
    for (Finding& finding : out) spellOut(finding);
    return out;
}

std::optional<std::string> firstFinding(const MessageRecord& record, Severity severity)
{
    for (const Finding& finding : ruleFindings(record))
        if (finding.severity == severity) return briefLine(finding, faultRowWidth);
    return std::nullopt;
}

// A warning in at most `width` characters: cut at the end of a clause
// (before ':', ',' or '(') where one is left after "Warning:", else at a
// word's end.
std::string cutWarning(const std::string& warning, std::size_t width)
{
    const std::size_t label = warning.find(' ');
    const std::string_view kept = std::string_view(warning).substr(0, width + 1);
    std::size_t cut = kept.find_last_of(":,(");
    if (cut == std::string::npos || cut <= label) cut = kept.rfind(' ');
    if (cut == std::string::npos || cut <= label) cut = width;
    std::string text = warning.substr(0, cut);
    while (text.ends_with(' ')) text.pop_back();
    return text;
}

}  // namespace

MessageRecord buildMessageRecord(const MessageFields& message, const std::string& preambleLine)
{
    const auto& h = message.header;
    MessageRecord record;
    auto& lines = record.lines;
    static_assert(sendLineAt == 0 && subjectLineAt == 1 && preambleLineAt == 2 && addresseeLinesAt == 3 &&
                  addresseeLineCount == 4);
    lines.push_back(std::string(sendLineStart) + h[toZip] + std::string(sendLineRoute) + h[toState]);
    lines.push_back(std::string(subjectLineStart) + h[toZip]);
    lines.push_back(preambleLine);
    lines.push_back(h[toElement]);
    lines.push_back(h[toAddress]);
    lines.push_back(h[toCity] + h[toState] + h[toZip]);
    lines.push_back(h[toPhone]);
    for (int n = 1; n <= textLineCount; ++n) {
        if (isBlank(message.text[n])) continue;
        lines.push_back(message.text[n]);
        ++record.textLines;
    }
    lines.push_back(h[signature]);
    addIfNotBlank(lines, h[returnAddress]);
    addIfNotBlank(lines, h[returnCity] + h[returnState] + h[returnZip]);
    addIfNotBlank(lines, h[returnPhone]);
    lines.push_back(std::string(messageEndLine));
    return record;
}

std::vector<std::string> previewLines(const MessageRecord& record)
{
    std::vector<std::string> preview = record.lines;
    const auto at = [&preview](std::size_t index) { return preview.begin() + static_cast<std::ptrdiff_t>(index); };
    // From the back, so the earlier positions stay where they are.
    preview.insert(at(recordHeadLines + record.textLines), "");
    preview.insert(at(recordHeadLines), "");
    preview.insert(at(addresseeLinesAt), "");
    return preview;
}

std::optional<std::string> findRecordFault(const MessageRecord& record)
{
    const auto& lines = record.lines;
    if (lines.size() <= subjectLineAt || isBlank(std::string_view(lines[subjectLineAt]).substr(subjectLineStart.size())))
        return "Zip code is empty: the board would refuse this message";
    if (isBlank(routedState(lines))) return "State is empty: the board would route this message nowhere";
    for (const std::string& line : lines) {
        if (line.find(endOfFileMark) != std::string::npos) return "Remove the Ctrl-Z: the board would end the message there";
        // Tab, ESC, a bare CR or LF and the others: the board splits lines
        // at some, and a reader's terminal acts on the rest.
        if (holdsControlCode(line)) return "Remove the control character: the board would act on it";
    }
    for (std::size_t i = preambleLineAt; i + 1 < lines.size(); ++i) {
        if (endsOrCancelsMessage(lines[i]))
            return "A line starts with /EX or /AB: the board would cut it short";
        // The check would read the record as two, and send hold both back.
        if (readsAsSendLine(lines[i], true)) return "Error: the message has no /EX before the next send line";
    }
    return firstFinding(record, Severity::error);
}

std::optional<std::string> findRecordWarning(const MessageRecord& record)
{
    return firstFinding(record, Severity::warning);
}

std::vector<std::string> findRecordWarnings(const MessageRecord& record)
{
    std::vector<std::string> warnings;
    for (const Finding& finding : ruleFindings(record))
        if (finding.severity == Severity::warning) warnings.push_back(briefLine(finding, faultRowWidth));
    return warnings;
}

std::string warningRow(const std::vector<std::string>& warnings)
{
    if (warnings.empty()) return {};
    std::string first = warnings.front();
    if (warnings.size() == 1) return first;
    const std::string more = "; " + std::to_string(warnings.size() - 1) + " more in tarvo check";
    const std::size_t room = faultRowWidth - more.size();
    if (first.size() > room) first = cutWarning(first, room);
    return first + more;
}
