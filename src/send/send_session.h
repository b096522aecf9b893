// One send session with the board: log in, drive the dialogue for each
// record that is not held back, log off. The board's lines are fed to the
// dialogue; what it asks for is sent; every wait is bounded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "board/board_link.h"
#include "board/board_session.h"
#include "send/outgoing.h"

enum class RecordState {
    heldBack,     // not sent: the check or the sender's guards found an error
    notSent,      // the session ended before its turn, or its send was cut off before the text
    delivered,    // confirmed by the board
    alreadyHeld,  // the board holds its id already: it was delivered before
    queued,       // taken for filing later, with nothing that names it: proved by the next run
    storedAltered,  // confirmed with another size than sent: the board's copy is not the record
    held,         // confirmed, but held by the board for its sysop
    refused,      // the board refused it; the rest of it was not sent
    unconfirmed,  // sent whole, but no confirmation came
};

struct RecordOutcome {
    RecordState state = RecordState::notSent;
    int boardNumber = 0;        // the board's message number, 0 when it gave none
    bool noRoute = false;       // the board warned it has no forwarding route
    bool outOfStep = false;     // it stopped on an answer to a question not asked
    bool killed = false;        // storedAltered: the board confirmed the kill of its copy
    long sentSize = -1;         // storedAltered: the size sent and the size the board confirmed
    long storedSize = -1;
    std::string answer;         // the board's answer that decided it, printable; or why it was not sent
};

[[nodiscard]] constexpr bool isDelivered(RecordState state)
{
    return state == RecordState::delivered || state == RecordState::alreadyHeld;
}

struct SessionSettings {
    BoardSettings board;
    // Called as each record's outcome is known.
    std::function<void(const OutgoingRecord&, const RecordOutcome&)> onOutcome;
};

// Why a record had no turn, or was cut off, when the session ended so: a
// few words ("link lost", "interrupted").
[[nodiscard]] std::string sessionEndReason(SessionEnd end);

// Runs the session on an open link; outcomes[i] is filled for records[i]
// (held-back records keep heldBack). `onOutcome` is called for every
// record in file order, but for those that had no turn when the session
// ended early. The link is closed at the end.
[[nodiscard]] SessionReport runBoardSession(BoardLink& link, const std::vector<OutgoingRecord>& records,
                                            const SessionSettings& settings, std::vector<RecordOutcome>& outcomes);
