// One pickup session with the board: log in, list the traffic for each
// zip item, then for each message read it, have it stored, and kill it on
// the board only once it is safe on disk; log off. Every wait is bounded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "board/board_link.h"
#include "board/board_session.h"
#include "pickup/board_listing.h"
#include "pickup/board_read.h"
#include "pickup/inbox.h"
#include "pickup/zip_list.h"

enum class PickupState {
    listed,          // --dry-run: it would be taken
    taken,           // stored, and killed on the board (or kept there with --keep)
    alreadyInInbox,  // the inbox held it already: only killed (or kept)
    sameIdOtherText, // the inbox holds another message with its id: stored, not killed
    takenElsewhere,  // stored, but the board says it cannot be killed: another station took it too
    notKilled,       // stored, but the board did not confirm the kill
    killUnknown,     // stored, and the board answered the kill out of step: it may or may not be killed
    notTaken,        // not stored: the read or the store failed, or the session ended first
};

[[nodiscard]] constexpr bool isTaken(PickupState state)
{
    return state == PickupState::taken || state == PickupState::alreadyInInbox;
}

struct PickupOutcome {
    ListedMessage listed;
    PickupState state = PickupState::notTaken;
    bool killed = false;
    std::string detail;  // printable: why it was not taken, or the board's answer
};

// What storing a message gave: its decision, or an error (printable).
struct StoreOutcome {
    TakeDecision decision = TakeDecision::store;
    Result error;        // ok when stored (or held already) and logged
    std::string heldIn;  // killOnly for a message taken before and gone from the inbox: the file that says so
};

struct PickupPlan {
    std::vector<ZipItem> zips;
    std::vector<std::string> areas;  // JNOS: the message areas that hold the traffic; none: each zip's state's
    bool keep = false;     // leave the messages on the board
    bool dryRun = false;   // list only
    // Stores a message that was read whole; called before any kill.
    std::function<StoreOutcome(const ReadMessage&, const ListedMessage&)> store;
    // Called as each message's outcome is known.
    std::function<void(const PickupOutcome&)> onOutcome;
};

struct PickupReport {
    SessionReport session;
    std::vector<std::string> listingErrors;  // printable: an item the board would not list
    std::vector<PickupOutcome> outcomes;     // each listed message once, oldest first
};

// The bounds of one answer of the board, over all of its pages: far past
// any real listing or message, they end an answer that never ends.
inline constexpr std::size_t maxAnswerLines = 100000;
inline constexpr std::size_t maxAnswerTotalBytes = std::size_t{16} << 20;
inline constexpr int maxAnswerPages = 1000;

// Runs the session on an open link and closes it.
[[nodiscard]] PickupReport runPickupSession(BoardLink& link, const BoardSettings& settings, const PickupPlan& plan);
