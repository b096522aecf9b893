// What one line from a packet bulletin board is, recognised by its words,
// since boards and sysops word their prompts differently.
#pragma once

#include <string_view>

#include "board/board_dialect.h"

enum class BoardLineKind {
    blank,
    prompt,            // the command prompt: a line ending in '>'
    callQuestion,      // "Callsign : ", "login:", "user:"
    nameQuestion,      // a new user's "Please enter your Name"
    passwordQuestion,  // "Password : "
    titleQuestion,     // "Enter the title for this message to 45000 : "
    textQuestion,      // "Enter the text for this message, end with Ctrl-Z or /EX ..."
    confirmation,      // "Message # 102 is sent @ ..." or "  Bid: ID  Size: 36 bytes"
    queued,            // "Msg queued": taken, to be filed later; names no message
    sendQuery,         // "Send(N=no)?": one byte answers it
    noRoute,           // "We have no forwarding route for 10001. SYSOP will be advised."
    duplicateId,       // "Message for 45000 has been cancelled (message has no title)."
    cancelled,         // any other words of a cancel
    abortOffer,        // "WP has no routing to N1XYZ. Press ENTER to abort and re-address."
    error,             // "*** Error : ..."
    loginRejected,     // "Invalid callsign", "Access denied", "Wrong password"
    other,
};

struct BoardLine {
    BoardLineKind kind = BoardLineKind::other;
    int messageNumber = 0;   // confirmation: the board's message number, 0 when it gives none
    std::string_view bid;    // confirmation: the id after "Bid:"; duplicateId: the id named; empty when none
    std::string_view zip;    // duplicateId: the addressee the board names
    long size = -1;          // confirmation: the size after "Size:", -1 when none
};

// What `line` is on a board of `kind`: its own words first, then the
// words any board uses.
[[nodiscard]] BoardLine classifyBoardLine(std::string_view line, BoardKind kind = BoardKind::generic);

// A line with no line end yet may be cut anywhere ("Enter the title for"):
// it can count only once it ends as a question or a prompt does.
[[nodiscard]] bool endsAsQuestionOrPrompt(std::string_view partialLine);
