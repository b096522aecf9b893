// The service radiograms a delivering station originates to the station
// of origin: the delivery report (ARL FORTY SEVEN, for HXC and HXD) and
// the undeliverable report (ARL SIXTY SEVEN, also for an HXB message whose
// time ran out). Each is a workspace as the header form and the editor
// would leave it, so it goes through the preview and the save as any
// message does. Pure.
#pragma once

#include <ctime>
#include <string>

#include "delivery/inbox_message.h"
#include "workspace/workspace.h"

namespace delivery {

// The station as it originates: its call, place of origin and the number
// of the new message; the zip the reply is routed to.
struct ServiceOrigin {
    std::string call;
    std::string place;
    float number = 1;
    std::string zip;
};

// The delivery, for the report: when (UTC) and how ("PHONE", ...).
struct Delivery {
    std::time_t at = 0;
    std::string method;
};

// ARL FORTY SEVEN with its four fill-ins (number, addressee, month/day,
// UTC time); for HXD it goes on with the station received from and when,
// and how it was delivered.
[[nodiscard]] std::string deliveryReportText(const InboxMessage& message, const Delivery& delivery);

// ARL SIXTY SEVEN with the number and the reason.
[[nodiscard]] std::string undeliverableText(const InboxMessage& message, std::string_view reason);

// The reason for an HXB message past its time: "HXB12 TIME EXPIRED".
[[nodiscard]] std::string expiredReason(const InboxMessage& message);

// True when the handling asks for a delivery report (HXC or HXD).
[[nodiscard]] bool wantsDeliveryReport(const InboxMessage& message);
[[nodiscard]] bool wantsRelayReport(const InboxMessage& message);  // HXD

// The reply's workspace: addressed to the station of origin at its place
// of origin, routed to `origin.zip` and the place's state, the text in
// capitals broken into text lines, signed with the station's call.
[[nodiscard]] Workspace serviceWorkspace(const InboxMessage& message, const ServiceOrigin& origin,
                                         std::string_view text);

}  // namespace delivery
