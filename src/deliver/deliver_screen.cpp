#include "deliver/deliver_screen.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "base/text.h"
#include "console/console.h"
#include "console/console_state.h"
#include "console/line_entry.h"
#include "console/message_file.h"
#include "delivery/delivery_copy.h"
#include "delivery/inbox_message.h"
#include "delivery/service_reply.h"
#include "output/display.h"
#include "printout/handling_boxes.h"
#include "printout/radiogram_form.h"
#include "printout/radiogram_page.h"
#include "edges/file_edge.h"
#include "radiogram/text_rules.h"
#include "screen/keys.h"
#include "traffic/traffic_file.h"

namespace {

using delivery::InboxMessage;

constexpr int listTop = 3;
constexpr int listRows = 18;
constexpr int keyRow = 23;
constexpr int sayRow = 24;
constexpr int dueRow = 22;
constexpr std::string_view listKeys =
    "Up/Dn Enter=copy A=received D=delivered U=undeliverable F=form L=relay Q=quit";

struct Desk {
    std::string inboxPath;
    std::string logPath;
    std::vector<InboxMessage> messages;
    std::vector<traffic::Entry> logged;
    std::size_t chosen = 0;
    bool fileAsked = false;
};

std::string column(std::string_view text, std::size_t width)
{
    std::string out = printable(text.substr(0, width));
    out.resize(width, ' ');
    return out + " ";
}

std::time_t now(Run& run) { return clockNow(run).tv_sec; }

void say(Run& run, std::string_view text)
{
    moveCursor(run, sayRow, 1);
    writeText(run, column(text, 79));
}

bool extended(const std::string& key, uint8_t scan)
{
    return key.size() == 2 && key[0] == '\0' && static_cast<uint8_t>(key[1]) == scan;
}

void reload(Run& run, Desk& desk)
{
    const std::string& logPath = desk.logPath;
    std::string bytes;
    if (const Result r = traffic::readWholeFile(run.disk, desk.inboxPath, bytes); !r.ok()) say(run, r.describe());
    desk.messages = delivery::readInbox(bytes);
    traffic::LogView log;
    if (!logPath.empty()) (void)traffic::loadLog(run.disk, logPath, log);
    desk.logged = std::move(log.entries);
    if (desk.chosen >= desk.messages.size()) desk.chosen = desk.messages.empty() ? 0 : desk.messages.size() - 1;
}

// The first word of each part of what is due: "cancel hold reply".
std::string dueMarks(std::string_view due)
{
    std::string marks;
    for (std::size_t at = 0; at < due.size();) {
        const std::size_t end = due.find("; ", at);
        const std::string_view part = due.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        marks += (marks.empty() ? "" : " ") + std::string(part.substr(0, part.find(' ')));
        at = end == std::string_view::npos ? due.size() : end + 2;
    }
    return marks;
}

std::string listRow(const Desk& desk, const InboxMessage& m, std::time_t at)
{
    const std::string state(delivery::stateName(delivery::stateOf(m, desk.logged)));
    const std::string addressee = m.addressee.empty() ? std::string() : m.addressee.front();
    return column(std::to_string(m.position), 2) + column(m.number, 4) + column(m.precedence, 1) +
           column(m.handling, 7) + column(m.station, 6) + column(addressee, 11) +
           column(delivery::phoneGroups(m.phone), 12) + column(state, 13) +
           dueMarks(delivery::dueSummary(m, at)).substr(0, 13);
}

void drawList(Run& run, const Desk& desk)
{
    clearScreen(run);
    moveCursor(run, 1, 1);
    writeText(run, "Delivery of " + printable(desk.inboxPath, 60));
    moveCursor(run, 2, 1);
    writeText(run, "  N  Nr   P Handlng Statn  Addressee   Phone        State         Due");
    const std::size_t first = desk.chosen >= listRows ? desk.chosen - listRows + 1 : 0;
    const std::time_t at = now(run);
    for (std::size_t i = first; i < desk.messages.size() && i < first + listRows; ++i) {
        moveCursor(run, listTop + static_cast<int>(i - first), 1);
        writeText(run, std::string(i == desk.chosen ? "> " : "  ") + listRow(desk, desk.messages[i], at));
    }
    if (!desk.messages.empty()) {
        const std::string due = delivery::dueSummary(desk.messages[desk.chosen], at);
        const auto cancel = delivery::cancelTime(desk.messages[desk.chosen], at);
        moveCursor(run, dueRow, 1);
        writeText(run, printable("Due: " + (cancel ? "cancel " + delivery::dueText(*cancel) : due), 79));
    }
    if (desk.messages.empty()) {
        moveCursor(run, listTop, 3);
        writeText(run, "No radiograms in this inbox.");
    }
    moveCursor(run, keyRow, 1);
    writeText(run, listKeys);
}

// A page of lines, then a key: back to the list.
void showPage(Run& run, std::string_view title, const std::vector<std::string>& lines)
{
    clearScreen(run);
    moveCursor(run, 1, 1);
    writeText(run, title);
    int row = 3;
    for (const std::string& line : lines) {
        if (row > keyRow - 1) break;
        moveCursor(run, row++, 1);
        writeText(run, printable(line, 79));
    }
    moveCursor(run, keyRow, 1);
    writeText(run, "Press any key for the list");
    (void)readKey(run);
}

std::string ask(Run& run, std::string_view question, std::string_view kept = {})
{
    moveCursor(run, sayRow, 1);
    writeText(run, std::string(79, ' '));
    moveCursor(run, sayRow, 1);
    writeText(run, question);
    return std::string(trimmed(promptLine(run, kept)));
}

// "1430" (the last such time of day, today's or yesterday's) or nothing (now).
std::time_t deliveredAt(Run& run, std::string_view answer)
{
    const std::time_t at = now(run);
    if (answer.size() != 4 || !allDigits(answer)) return at;
    const int hh = (answer[0] - '0') * 10 + (answer[1] - '0');
    const int mm = (answer[2] - '0') * 10 + (answer[3] - '0');
    if (hh > 23 || mm > 59) return at;
    const std::time_t today = at - at % 86400 + hh * 3600 + mm * 60;
    return today > at ? today - 86400 : today;
}

// The act's line, before the screen says it happened.
bool logAct(Run& run, Desk& desk, const traffic::Entry& entry)
{
    const Result r = desk.logPath.empty() ? Result{} : traffic::appendEntries(run.disk, desk.logPath, {entry});
    if (!r.ok()) {
        beep(run);
        say(run, "Not marked: " + r.describe());
        (void)readKey(run);
        return false;
    }
    desk.logged.push_back(entry);
    return true;
}

// The zip a reply to `station` was routed to last, from the log.
std::string knownZip(const Desk& desk, std::string_view station)
{
    std::string zip;
    for (const traffic::Entry& e : desk.logged)
        if (e.kind == traffic::service && equalsIgnoringCase(e.addressee, station) && !e.zip.empty()) zip = e.zip;
    return zip;
}

// The reply through the preview: S saves it to the message file.
void offerReply(Run& run, Workspace& ws, Desk& desk, const InboxMessage& m, const std::string& text)
{
    if (!desk.fileAsked) {
        ws.profile.messageFileName = ask(run, "Message file for the service replies: ", ws.profile.messageFileName);
        if (runEnding(run) || ws.profile.messageFileName.empty()) return;
        openMessageFile(run, ws.profile.messageFileName);
        if (runEnding(run)) return;
        desk.fileAsked = true;
    }
    if (ws.profile.callSign.empty())
        ws.profile.callSign = ask(run, "Your call sign: ", trimmed(ws.station.settingsCall)) + " ";
    if (ws.profile.placeOfOrigin.empty()) ws.profile.placeOfOrigin = ask(run, "Your place of origin (TOWN ST): ") + " ";
    const std::string zip = ask(run, "Zip of " + printable(m.station) + " at " + printable(m.place) + ": ",
                                knownZip(desk, m.station));
    if (runEnding(run)) return;
    const std::string call(trimmed(ws.profile.callSign));
    const std::string year = traffic::utcStamp(now(run)).substr(0, 4);
    const delivery::ServiceOrigin origin{call, std::string(trimmed(ws.profile.placeOfOrigin)),
                                         static_cast<float>(traffic::nextNumber(desk.logged, call, year)), zip};
    Workspace reply = delivery::serviceWorkspace(m, origin, text);
    reply.profile.messageFileName = ws.profile.messageFileName;
    reply.station = ws.station;
    reply.answers = m.station + " " + m.number + " " + m.handling;
    displayMessage(run, reply);
    reload(run, desk);
}

void markUndeliverable(Run& run, Workspace& ws, Desk& desk, const InboxMessage& m, std::string reason)
{
    if (reason.empty()) reason = ask(run, "Why undeliverable (in words): ");
    if (runEnding(run) || reason.empty()) return;
    const std::string when = traffic::utcStamp(now(run));
    if (!logAct(run, desk, delivery::entryFor(m, traffic::undeliverable, when, reason, desk.inboxPath))) return;
    drawList(run, desk);
    say(run, "Message " + printable(m.number) + " marked undeliverable: " + printable(reason, 40));
    offerReply(run, ws, desk, m, delivery::undeliverableText(m, reason));
}

void markDelivered(Run& run, Workspace& ws, Desk& desk, const InboxMessage& m)
{
    const auto cancel = delivery::cancelTime(m, now(run));
    if (cancel && cancel->at < now(run)) {
        // Past its HXB time: cancelled, with a reason the operator may change.
        const std::string reason = ask(run, "Time ran out, cancelled because: ", delivery::expiredReason(m));
        if (!runEnding(run)) markUndeliverable(run, ws, desk, m, reason);
        return;
    }
    static constexpr const char* methods[] = {"PHONE", "IN PERSON", "MAIL", "EMAIL", "MESSAGE LEFT"};
    const std::string choice = ask(run, "How: 1 phone 2 in person 3 mail 4 e-mail 5 message left: ", "1");
    if (runEnding(run) || choice.size() != 1 || choice[0] < '1' || choice[0] > '5') return;
    const std::string method = methods[choice[0] - '1'];
    const std::time_t at = deliveredAt(run, ask(run, "UTC time delivered (HHMM, Enter for now): "));
    if (runEnding(run)) return;
    if (!logAct(run, desk, delivery::entryFor(m, traffic::delivered, traffic::utcStamp(at), method, desk.inboxPath)))
        return;
    drawList(run, desk);
    say(run, "Message " + printable(m.number) + " marked delivered by " + method);
    if (delivery::wantsDeliveryReport(m))
        offerReply(run, ws, desk, m, delivery::deliveryReportText(m, {at, method}));
}

// The printable radiogram form of the message, with the log's handling boxes.
void writeForm(Run& run, const Desk& desk, const InboxMessage& m)
{
    const std::string path = ask(run, "Write the form to: ", desk.inboxPath + "-" + std::to_string(m.position) + ".html");
    if (runEnding(run) || path.empty()) return;
    std::string bytes;
    Result r = traffic::readWholeFile(run.disk, desk.inboxPath, bytes);
    const MessageFileView view = readMessageFile(std::string_view(bytes));
    if (r.ok() && m.position <= view.records.size()) {
        const FileRecord& record = view.records[m.position - 1];
        RadiogramForm form = formOfRecord(record);
        fillHandlingBoxes(form, record, desk.logged);
        r = writeWholeFile(run.disk, path, radiogramPage(form));
    }
    drawList(run, desk);
    say(run, r.ok() ? "Form written to " + printable(path, 60) : "Form not written: " + r.describe());
    (void)readKey(run);
}

}  // namespace

std::size_t runDeliveryMode(Run& run, Workspace& ws, const std::string& inboxPath)
{
    Desk desk;
    desk.inboxPath = inboxPath;
    desk.logPath = ws.station.logPath;
    reload(run, desk);
    for (;;) {
        drawList(run, desk);
        const std::string key = readKey(run);
        if (runEnding(run)) return 0;
        if (key == "q" || key == "Q" || (key.size() == 1 && static_cast<uint8_t>(key[0]) == ascii::escape)) return 0;
        if (desk.messages.empty()) continue;
        const InboxMessage& m = desk.messages[desk.chosen];
        if (extended(key, scan::up) && desk.chosen > 0) --desk.chosen;
        else if (extended(key, scan::down) && desk.chosen + 1 < desk.messages.size()) ++desk.chosen;
        else if (key == "\r") showPage(run, "Delivery copy of message " + printable(m.number), delivery::deliveryCopy(m, now(run)));
        else if (key == "a" || key == "A") showPage(run, "As received", m.asReceived);
        else if (key == "d" || key == "D") markDelivered(run, ws, desk, m);
        else if (key == "u" || key == "U") markUndeliverable(run, ws, desk, m, {});
        else if (key == "f" || key == "F") writeForm(run, desk, m);
        else if (key == "l" || key == "L") return m.position;
    }
}
