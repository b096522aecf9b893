// The form's boxes from a record as the reader splits it: the preamble's
// parts, the address with its phone line apart, the groups of the text and
// the operator's notes on either side of the text.
#include "printout/radiogram_form.h"

#include "radiogram/radiogram_rules.h"
#include "radiogram/record_lines.h"
#include "radiogram/text_rules.h"

namespace {

// The phone is the address's last line when it reads as one, or the
// program's "UNKNOWN" for a phone never given.
bool isPhoneLine(std::string_view line)
{
    return isPhoneLike(line) || equalsIgnoringCase(trimmed(line), "UNKNOWN");
}

// A note inside the lines is shown with the notes, not here.
void addLines(std::vector<std::string>& to, std::span<const FileLine> lines)
{
    for (const FileLine& line : lines)
        if (!isOperatorNote(line.text)) to.emplace_back(trimmed(line.text));
}

void fillPreamble(RadiogramForm& form, const Preamble& p)
{
    form.number = p.number;
    form.precedence = p.precedence;
    form.handling = p.handling;
    form.station = p.station;
    form.check = p.checkText;
    form.place = p.place;
    form.time = p.time;
    form.date = p.date;
}

void fillAddressee(RadiogramForm& form, std::span<const FileLine> lines)
{
    if (lines.size() > 1 && isPhoneLine(lines.back().text)) {
        form.phone = trimmed(lines.back().text);
        lines = lines.first(lines.size() - 1);
    }
    addLines(form.addressee, lines);
}

// Notes before the text (or, without one, before the signature) belong to
// the address; the rest follow the signature.
void fillNotes(RadiogramForm& form, const FileRecord& record)
{
    const std::size_t bodyAt = record.preambleAt + 1;  // after the board's lines and the preamble
    const LineRange& firstAfterAddress = record.text.count > 0 ? record.text : record.signature;
    const bool hasBody = firstAfterAddress.count > 0;
    for (std::size_t i = bodyAt; i < record.lines.size(); ++i) {
        const std::string_view line = record.lines[i].text;
        if (!isOperatorNote(line)) continue;
        const bool beforeText = !hasBody || i < firstAfterAddress.first;
        (beforeText ? form.addressNotes : form.closingNotes).emplace_back(trimmed(line));
    }
}

}  // namespace

RadiogramForm formOfRecord(const FileRecord& record)
{
    RadiogramForm form;
    if (record.hasPreamble) fillPreamble(form, record.preamble);
    fillAddressee(form, linesOf(record, record.addressee));
    fillNotes(form, record);
    for (const FileLine& line : linesOf(record, record.text))
        for (const Word& word : wordsOf(line.text)) form.groups.emplace_back(word.text);
    if (const auto signature = linesOf(record, record.signature); !signature.empty())
        form.signature = trimmed(signature.front().text);
    addLines(form.returnLines, linesOf(record, record.returnLines));
    return form;
}
