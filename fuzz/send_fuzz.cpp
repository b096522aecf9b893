// Fuzz target: the sender's pure parts. The input is read as a message file
// and, line by line, as the board's answers. Whatever the bytes: every line
// the sender would send is a line of a record with no control byte, no
// text line could end or cancel the message, every id is one the board
// takes; the outbox keeps every record in exactly one of the file and the
// archive; the login sends the password once at most, after the call
// sign; and the dialogue never sends a record's subject or text after the
// board stopped that record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reading/message_reader.h"
#include "radiogram/text_rules.h"
#include "board/board_login.h"
#include "send/board_dialogue.h"
#include "send/outbox.h"
#include "send/outgoing.h"
#include "send/send_plan.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

bool hasControlByte(std::string_view line)
{
    for (const char ch : line)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return true;
    return false;
}

void checkSafeLine(std::string_view line, bool mayEnd)
{
    check(!hasControlByte(line));
    if (!mayEnd) check(!startsWithIgnoringCase(line, "/EX") && !startsWithIgnoringCase(line, "/AB"));
}

void checkOutgoing(const std::vector<OutgoingRecord>& records)
{
    for (const OutgoingRecord& record : records) {
        if (record.heldBack) continue;
        check(isValidBid(record.bid));
        checkSafeLine(record.sendLine, false);
        checkSafeLine(record.subject, false);
        for (const std::string_view line : record.body) checkSafeLine(line, false);
        checkSafeLine(record.endLine, true);
        check(equalsIgnoringCase(trimmedRight(record.endLine), "/EX"));
    }
}

std::size_t recordCount(std::string_view bytes) { return readMessageFile(bytes).records.size(); }

// Every other whole record (one with its /EX, as the board takes them) is
// delivered: they all go to the archive, in order, and every other record
// stays in the file, byte for byte.
void checkOutbox(std::string_view bytes, const MessageFileView& view)
{
    std::vector<std::string> delivered;
    std::vector<std::string_view> kept;
    bool deliver = true;
    for (const FileRecord& record : view.records) {
        const std::string_view recordBytes = bytes.substr(record.begin, record.end - record.begin);
        if (record.hasEnd && deliver) delivered.emplace_back(recordBytes);
        else kept.push_back(recordBytes);
        if (record.hasEnd) deliver = !deliver;
    }
    const OutboxPlan plan = planOutbox(bytes, delivered, "");
    check(plan.moved == delivered.size());
    check(plan.moved + plan.kept == view.records.size());
    check(recordCount(plan.archiveAppend) == delivered.size());
    std::size_t at = 0;
    for (const std::string& record : delivered) {
        at = plan.archiveAppend.find(record, at);
        check(at != std::string::npos);
    }
    // Of records with the same bytes any copy may be the one that went.
    for (const std::string_view record : kept) check(plan.remaining.find(record) != std::string::npos);
}

void checkDialogue(std::string_view bytes)
{
    DialogueState state = startRecord(DialogueState{}, "N0CALL123456");
    bool recordOpen = true;
    bool subjectSent = false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        const DialogueStep step = answerBoardLine(state, bytes.substr(at, end - at), end != bytes.size());
        state = step.next;
        switch (step.action) {
        case DialogueAction::sendSubject:
            check(recordOpen && !subjectSent);
            subjectSent = true;
            break;
        case DialogueAction::sendBody:
            check(recordOpen && subjectSent);
            break;
        case DialogueAction::delivered:
        case DialogueAction::alreadyHeld:
        case DialogueAction::refused:
        case DialogueAction::unconfirmed:
            check(recordOpen);
            recordOpen = false;
            break;
        case DialogueAction::atPrompt:
            check(state.phase == DialoguePhase::ready);
            if (!recordOpen) {
                state = startRecord(state, "N0CALL123456");
                recordOpen = true;
                subjectSent = false;
            }
            break;
        default: break;
        }
        at = end + 1;
    }
}

// The password goes out at most once, and only after the call sign.
void checkLogin(std::string_view bytes)
{
    LoginState state;
    bool callSent = false;
    int passwords = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        const LoginStep step = answerLoginLine(state, bytes.substr(at, end - at), end != bytes.size());
        state = step.next;
        if (step.action == LoginAction::sendCall) callSent = true;
        if (step.action == LoginAction::sendPassword) check(callSent && ++passwords == 1);
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const MessageFileView view = readMessageFile(bytes);
    checkOutgoing(planFileRecords(bytes));
    checkOutbox(bytes, view);
    checkDialogue(bytes);
    checkLogin(bytes);
    return 0;
}
