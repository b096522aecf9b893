#include "delivery/inbox_message.h"

#include "radiogram/radiogram_rules.h"
#include "radiogram/record_lines.h"
#include "radiogram/text_rules.h"
#include "traffic/traffic_records.h"

namespace delivery {

namespace {

std::string textOf(std::string_view view) { return std::string(trimmed(view)); }

// "R:270102/2100Z 1234@N0BBS.#OH.USA.NOAM ...": the stamp and the station
// after "@", up to its first ".".
void readBoardLine(std::string_view line, InboxMessage& message)
{
    if (line.size() < 2 || line.substr(0, 2) != "R:") return;
    const std::string_view rest = line.substr(2);
    message.receivedWhen = std::string(rest.substr(0, rest.find(' ')));
    const std::size_t at = rest.find('@');
    if (at == std::string_view::npos) return;
    std::string_view station = rest.substr(at + 1);
    station = station.substr(0, station.find_first_of(". "));
    if (station.starts_with(':')) station.remove_prefix(1);
    message.receivedFrom = std::string(station);
}

InboxMessage messageOf(const FileRecord& record, std::size_t position)
{
    InboxMessage m;
    m.position = position;
    const Preamble& p = record.preamble;
    m.bid = record.send.hasBulletinId ? std::string(record.send.bulletinId) : std::string();
    m.zip = textOf(record.send.to);
    m.routeState = textOf(record.send.state);
    m.number = textOf(p.number);
    m.precedence = textOf(p.precedence);
    m.handling = textOf(p.handling);
    m.station = textOf(p.station);
    m.check = textOf(p.checkText);
    m.place = textOf(p.place);
    m.time = textOf(p.time);
    m.date = textOf(p.date);
    for (const FileLine& line : linesOf(record, record.addressee)) m.addressee.push_back(textOf(line.text));
    if (!m.addressee.empty() && isPhoneLike(m.addressee.back())) {
        m.phone = m.addressee.back();
        m.addressee.pop_back();
    }
    for (const FileLine& line : linesOf(record, record.text)) m.text.push_back(textOf(line.text));
    for (const FileLine& line : linesOf(record, record.signature)) m.signature = textOf(line.text);
    for (const FileLine& line : record.lines) m.asReceived.emplace_back(line.text);
    const auto board = linesOf(record, record.boardLines);
    if (!board.empty()) readBoardLine(board.front().text, m);
    m.logFields = traffic::entryForRecord(record, {}, {}, {}, traffic::Station{});
    return m;
}

bool sameMessage(const InboxMessage& m, const traffic::Entry& e)
{
    if (!m.bid.empty()) return e.bid == m.bid;
    return e.bid.empty() && e.station == m.station && e.number == m.number && e.dateFiled == m.date;
}

}  // namespace

std::vector<InboxMessage> readInbox(std::string_view bytes)
{
    const MessageFileView view = readMessageFile(bytes);
    std::vector<InboxMessage> messages;
    for (std::size_t i = 0; i < view.records.size(); ++i) {
        const FileRecord& record = view.records[i];
        if (record.hasEnd && record.hasPreamble && readsAsPreamble(record.preamble))
            messages.push_back(messageOf(record, i + 1));
    }
    return messages;
}

std::string_view stateName(DeliveryState state)
{
    switch (state) {
    case DeliveryState::fresh: return "new";
    case DeliveryState::delivered: return "delivered";
    case DeliveryState::undeliverable: return "undeliverable";
    case DeliveryState::relayedOn: return "relayed on";
    }
    return "new";
}

DeliveryState stateOf(const InboxMessage& message, const std::vector<traffic::Entry>& logged)
{
    DeliveryState state = DeliveryState::fresh;
    for (const traffic::Entry& e : logged) {
        if (e.kind == traffic::delivered && sameMessage(message, e)) state = DeliveryState::delivered;
        if (e.kind == traffic::undeliverable && sameMessage(message, e)) state = DeliveryState::undeliverable;
        if (e.kind == traffic::relayedIn && !message.bid.empty() && e.inboxId == message.bid)
            state = DeliveryState::relayedOn;
    }
    return state;
}

traffic::Entry entryFor(const InboxMessage& message, std::string_view kind, std::string_view when,
                        std::string_view how, std::string_view inboxPath)
{
    traffic::Entry e = message.logFields;
    e.when = when;
    e.kind = kind;
    e.file = inboxPath;
    e.bid = message.bid;
    e.how = how;
    return e;
}

}  // namespace delivery
