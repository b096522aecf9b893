#include "delivery/service_reply.h"

#include <cstdio>

#include "delivery/delivery_copy.h"
#include "radiogram/arl_table.h"
#include "radiogram/record_lines.h"
#include "radiogram/text_rules.h"

namespace delivery {

namespace {

bool hasCode(const InboxMessage& message, char wanted)
{
    const HandlingCodes codes = parseHandlingCodes(message.handling);
    for (std::size_t i = 0; i < codes.count; ++i)
        for (const char letter : codes.codes[i].letters)
            if (upper(letter) == wanted) return true;
    return false;
}

std::string field(std::string_view value) { return value.empty() ? std::string() : std::string(value) + " "; }

// "1/3 1430": month/day and the UTC time, each one group.
std::string dayAndTime(std::time_t at)
{
    std::tm tm{};
    gmtime_r(&at, &tm);
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d %02d%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
    return text;
}

// "270102/2100Z" as the board stamps it: "1/2 2100Z".
std::string boardStamp(std::string_view when)
{
    if (when.size() >= 11 && allDigits(when.substr(0, 6)) && when[6] == '/') {
        const int month = (when[2] - '0') * 10 + (when[3] - '0');
        const int day = (when[4] - '0') * 10 + (when[5] - '0');
        return std::to_string(month) + "/" + std::to_string(day) + " " + std::string(when.substr(7));
    }
    return std::string(when);
}

std::string arlWords(int number) { return "ARL " + numberInWords(number); }

}  // namespace

bool wantsDeliveryReport(const InboxMessage& message) { return hasCode(message, 'C') || hasCode(message, 'D'); }
bool wantsRelayReport(const InboxMessage& message) { return hasCode(message, 'D'); }

std::string deliveryReportText(const InboxMessage& message, const Delivery& delivery)
{
    const std::string addressee = message.addressee.empty() ? std::string("ADDRESSEE") : message.addressee.front();
    std::string text = arlWords(47) + " " + message.number + " " + addressee + " " + dayAndTime(delivery.at);
    if (wantsRelayReport(message)) {
        if (!message.receivedFrom.empty())
            text += " X RECEIVED FROM " + message.receivedFrom + " " + boardStamp(message.receivedWhen);
        if (!delivery.method.empty()) text += " X DELIVERED BY " + delivery.method;
    }
    return upperCased(text);
}

std::string undeliverableText(const InboxMessage& message, std::string_view reason)
{
    return upperCased(arlWords(67) + " " + message.number + " " + std::string(reason));
}

std::string expiredReason(const InboxMessage& message)
{
    const std::optional<int> hours = cancelHours(message.handling);
    return "HXB" + (hours ? std::to_string(*hours) : std::string()) + " TIME EXPIRED";
}

Workspace serviceWorkspace(const InboxMessage& message, const ServiceOrigin& origin, std::string_view text)
{
    Workspace ws = makeWorkspace();
    ws.profile.callSign = field(origin.call);
    ws.profile.messageNumber = origin.number;
    ws.profile.placeOfOrigin = field(origin.place);
    ws.profile.arlPrefix = "ARL";
    // The place of origin is "TOWN ST": the town line takes it as town and state.
    const std::string_view place = trimmed(message.place);
    const std::size_t blank = place.rfind(' ');
    const std::string_view state = blank == std::string_view::npos ? std::string_view() : place.substr(blank + 1);
    const std::string_view town = blank == std::string_view::npos ? place : trimmed(place.substr(0, blank));
    ws.header[toElement] = field(message.station);
    ws.header[toCity] = field(town);
    ws.header[toState] = field(state);
    ws.header[toZip] = field(origin.zip);
    ws.header[msgPriority] = "R ";
    ws.header[signature] = field(origin.call);
    int line = 1;
    for (const std::string& part : wrapped(upperCased(text), textLineLength))
        if (line <= textLineCount) setTextLine(ws, line++, part);
    return ws;
}

}  // namespace delivery
