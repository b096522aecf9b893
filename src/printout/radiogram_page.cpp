// The printed radiogram: the page's frame and style sheet, then the form's
// boxes in their order (preamble, address, notes, text grid, signature,
// received and sent), each text of the record escaped on its way in.
#include "printout/radiogram_page.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "screen/cp437.h"

namespace {

// Sizes in millimetres, so that the sheet prints the same on any screen.
// The width fits A4 (210 mm) and Letter (216 mm), the height Letter's
// 279 mm with a text of 50 groups.
constexpr const char* styleSheet = R"(
@page { margin: 0; }
* { box-sizing: border-box; }
html { font-family: "DejaVu Sans", sans-serif; color: #000; }
body { margin: 0; }
.sheet { width: 186mm; margin: 0 auto; padding: 10mm 0; }
@media screen {
  html { background: #d8d8d8; }
  .sheet { background: #fff; width: 206mm; padding: 10mm; margin: 8mm auto; box-shadow: 0 0 2mm #888; }
}
@media print {
  .sheet { width: auto; padding: 10mm 12mm; break-inside: avoid; }
}
h1 { font-size: 20pt; letter-spacing: 2mm; text-align: center; margin: 0; }
.subtitle { font-size: 8pt; text-align: center; margin: 0 0 3mm; letter-spacing: .5mm; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; }
th, td { border: .3mm solid #000; vertical-align: top; overflow-wrap: anywhere; }
th { font-size: 6.5pt; font-weight: normal; text-align: left; padding: .6mm 1mm; }
td { font-size: 10pt; padding: 1mm; height: 8mm; }
/* Room for what the preamble's boxes usually hold: "HXB12 HXC", "TEST
   EMERGENCY", "ARL 14/ARL 15", a town and state. */
.preamble col:nth-child(1) { width: 8%; }
.preamble col:nth-child(2) { width: 14%; }
.preamble col:nth-child(3) { width: 14%; }
.preamble col:nth-child(4) { width: 15%; }
.preamble col:nth-child(5) { width: 11%; }
.preamble col:nth-child(6) { width: 18%; }
.preamble col:nth-child(7) { width: 9%; }
.preamble col:nth-child(8) { width: 11%; }
.label { display: block; font-size: 6.5pt; margin-bottom: .8mm; }
.box { border: .3mm solid #000; padding: 1mm; margin-top: 2mm; font-size: 11pt; overflow-wrap: anywhere; }
.box p { margin: 0; min-height: 5mm; }
.address { display: flex; gap: 2mm; }
.address .to { flex: 3; }
.address .station { flex: 2; font-size: 6.5pt; }
.station .line { border-bottom: .2mm solid #000; height: 5.5mm; padding-top: .8mm; }
.phone { margin-top: 1mm; }
.text { margin-top: 2mm; }
.text td { height: 11mm; font-size: 12pt; text-align: center; vertical-align: middle; }
.text th { width: 8mm; text-align: right; vertical-align: bottom; font-size: 6.5pt; }
.handled { display: flex; gap: 2mm; margin-top: 2mm; }
.handled .whom { width: 50%; }
)";

std::string element(std::string_view tag, std::string_view cls, const std::string& inner)
{
    std::string out = "<";
    out += tag;
    if (!cls.empty()) out += std::string(" class=\"") + std::string(cls) + "\"";
    out += ">" + inner + "</" + std::string(tag) + ">\n";
    return out;
}

// A box with a label and one paragraph per line.
std::string linesBox(std::string_view cls, std::string_view label, std::span<const std::string> lines)
{
    std::string inner = element("span", "label", std::string(label));
    for (const std::string& line : lines) inner += element("p", "", htmlText(line));
    return element("section", std::string("box ") + std::string(cls), inner);
}

std::string preambleTable(const RadiogramForm& form)
{
    const std::pair<const char*, const std::string&> boxes[] = {
        {"NUMBER", form.number},          {"PRECEDENCE", form.precedence}, {"HX", form.handling},
        {"STATION OF ORIGIN", form.station}, {"CHECK", form.check},       {"PLACE OF ORIGIN", form.place},
        {"TIME FILED", form.time},        {"DATE", form.date},
    };
    std::string cols, labels, values;
    for (const auto& [label, value] : boxes) {
        cols += "<col>";
        labels += element("th", "", label);
        values += element("td", "", htmlText(value));
    }
    return element("table", "preamble", "<colgroup>" + cols + "</colgroup>\n" + element("tr", "", labels) +
                                            element("tr", "", values));
}

std::string addressBoxes(const RadiogramForm& form)
{
    std::string to = element("span", "label", "TO");
    for (const std::string& line : form.addressee) to += element("p", "", htmlText(line));
    for (std::size_t i = form.addressee.size(); i < 3; ++i) to += element("p", "", "");
    to += element("div", "phone", element("span", "label", "TELEPHONE NUMBER") + element("p", "", htmlText(form.phone)));
    // The receiving station writes its own name and address here by hand.
    std::string station = element("span", "label", "THIS RADIO MESSAGE WAS RECEIVED AT");
    for (const char* line : {"AMATEUR STATION", "PHONE", "NAME", "STREET ADDRESS", "CITY, STATE, ZIP"})
        station += element("div", "line", line);
    return element("div", "address", element("section", "box to", to) + element("section", "box station", station));
}

std::string textGrid(const std::vector<std::string>& groups)
{
    std::string rows;
    const std::size_t count = gridRows(groups.size());
    for (std::size_t row = 0; row < count; ++row) {
        std::string cells;
        for (std::size_t col = 0; col < groupsPerRow; ++col) {
            const std::size_t at = row * groupsPerRow + col;
            cells += element("td", "", at < groups.size() ? htmlText(groups[at]) : std::string());
        }
        cells += element("th", "", std::to_string((row + 1) * groupsPerRow));
        rows += element("tr", "", cells);
    }
    return element("table", "text", rows);
}

std::string signatureBox(const RadiogramForm& form)
{
    std::string inner = element("span", "label", "SIGNATURE") + element("p", "", htmlText(form.signature));
    for (const std::string& line : form.returnLines) inner += element("p", "", htmlText(line));
    return element("section", "box signature", inner);
}

std::string handledBoxes(const RadiogramForm& form)
{
    const auto table = [](const char* whom, const HandlingBox& box) {
        return element("table", "",
                       element("tr", "", element("th", "whom", whom) + element("th", "", "DATE") + element("th", "", "TIME")) +
                           element("tr", "", element("td", "", htmlText(box.station)) + element("td", "", htmlText(box.date)) +
                                                 element("td", "", htmlText(box.time))));
    };
    return element("div", "handled", table("REC'D FROM", form.received) + table("SENT TO", form.sent));
}

// The code points of `bytes` when they are well-formed UTF-8: no overlong
// form, no surrogate, nothing past U+10FFFF.
std::optional<std::u32string> utf8CodePoints(std::string_view bytes)
{
    std::u32string decoded;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xc0 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf8 ? 4 : 0;
        if (length == 0 || at + length > bytes.size()) return std::nullopt;
        char32_t cp = length == 1 ? lead : lead & (0x7fu >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3fu);
        }
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
        decoded += cp;
        at += length;
    }
    return decoded;
}

std::string pageTitle(const RadiogramForm& form)
{
    std::string title = "Radiogram";
    if (!form.number.empty()) title += " " + htmlText(form.number);
    if (!form.station.empty()) title += " " + htmlText(form.station);
    return title;
}

}  // namespace

std::size_t gridRows(std::size_t groups)
{
    constexpr std::size_t formRows = 5;
    return std::max(formRows, (groups + groupsPerRow - 1) / groupsPerRow);
}

std::string htmlText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto add = [&out](char32_t cp) {
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) out += utf8Encode(U'\uFFFD');
            else if (cp < 0x80) out += static_cast<char>(cp);
            else out += utf8Encode(cp);
        }
    };
    if (const std::optional<std::u32string> decoded = utf8CodePoints(bytes)) {
        for (const char32_t cp : *decoded) add(cp);
        return out;
    }
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        add(byte < 0x80 ? char32_t{byte} : cp437CodePoint(byte));
    }
    return out;
}

std::string radiogramPage(const RadiogramForm& form)
{
    std::string body = element("h1", "", "RADIOGRAM") + element("p", "subtitle", "VIA AMATEUR RADIO");
    body += preambleTable(form);
    body += addressBoxes(form);
    if (!form.addressNotes.empty()) body += linesBox("notes", "NOTES", form.addressNotes);
    body += textGrid(form.groups);
    body += signatureBox(form);
    if (!form.closingNotes.empty()) body += linesBox("notes", "NOTES", form.closingNotes);
    body += handledBoxes(form);
    return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n") +
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n" +
           "<meta name=\"referrer\" content=\"no-referrer\">\n" + element("title", "", pageTitle(form)) +
           "<style>" + styleSheet + "</style>\n</head>\n<body>\n" + element("main", "sheet", body) + "</body>\n</html>\n";
}
