#include "delivery/relay_fill.h"

#include "delivery/delivery_copy.h"
#include "radiogram/text_rules.h"

namespace delivery {

namespace {

// Each field is stored as typed, with one blank after it.
std::string field(std::string_view value) { return value.empty() ? std::string() : std::string(value) + " "; }

// "CENTERVILLE OH 45000": town, state and zip; a part that is not there
// is taken from the send line.
void fillTown(const InboxMessage& m, std::string_view line, Workspace& ws)
{
    std::string_view town = trimmed(line);
    std::string_view zip = m.zip;
    std::string_view state = m.routeState;
    std::size_t blank = town.rfind(' ');
    if (blank != std::string_view::npos && allDigits(town.substr(blank + 1))) {
        zip = town.substr(blank + 1);
        town = trimmed(town.substr(0, blank));
        blank = town.rfind(' ');
    }
    if (blank != std::string_view::npos && town.size() - blank - 1 == 2) {
        state = town.substr(blank + 1);
        town = trimmed(town.substr(0, blank));
    }
    ws.header[toCity] = field(town);
    ws.header[toState] = field(state);
    ws.header[toZip] = field(zip);
}

}  // namespace

std::string fillRelay(const InboxMessage& m, Workspace& ws)
{
    std::vector<std::string> lines = m.text;
    for (const std::string& line : lines)
        if (line.size() > static_cast<std::size_t>(textLineLength)) {
            std::string all;
            for (const std::string& part : m.text) all += part + " ";
            lines = wrapped(all, textLineLength);
            break;
        }
    if (lines.size() > static_cast<std::size_t>(textLineCount))
        return "its text needs " + std::to_string(lines.size()) + " lines; the editor holds " +
               std::to_string(textLineCount);
    auto& r = ws.relay.fields;
    r[relayNumber] = field(m.number);
    r[relayPrecedence] = field(m.precedence);
    r[relayHandling] = field(m.handling);
    r[relayStation] = field(m.station);
    r[relayCheck] = field(m.check);
    r[relayPlace] = field(m.place);
    r[relayTimeFiled] = field(m.time);
    r[relayDateFiled] = field(m.date);
    r[relayReceivedFrom] = field(m.receivedFrom);
    ws.relay.inboxId = m.bid;
    const std::size_t n = m.addressee.size();
    if (n > 0) ws.header[toElement] = field(m.addressee[0]);
    if (n > 2) ws.header[toAddress] = field(m.addressee[1]);
    if (n > 1) fillTown(m, m.addressee[n - 1], ws);
    else fillTown(m, "", ws);
    ws.header[toPhone] = m.phone.empty() ? std::string(phoneDefault) : field(m.phone);
    ws.header[msgPriority] = field(m.precedence);
    ws.header[handlingInst] = field(m.handling);
    ws.header[signature] = field(m.signature);
    for (std::size_t i = 0; i < lines.size(); ++i) setTextLine(ws, static_cast<int>(i) + 1, lines[i]);
    return {};
}

}  // namespace delivery
