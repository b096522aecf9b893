// The board's answer to a read (`R 101`), cut into its header and body:
//   From        : W1AAA
//   To          : 45000@NTSOH
//   Type/Status : T$
//   Date/Time   : 25-Dec-26 09:07
//   BID (MID)   : 101_N0BBS
//   Message #   : 101
//   Subject     : QTC1 ANYTOWN OH 45000
//
//   (This message has been read 1   times so far in this BBS).
//
//   <body lines>
//
//            --- End of message#: 101 from W1AAA to 45000 ---
//   (text the board adds, then its prompt)
// The body runs from after the blank line below the read count to the
// blank line before the LAST end marker with this message's number: a body
// line may imitate the marker, and the prompt after it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_dialect.h"
#include "pickup/board_listing.h"

struct ReadMessage {
    int number = 0;
    std::string from;
    std::string zip;         // the To line before '@'
    std::string route;       // the To line after '@'
    std::string typeStatus;  // "T$"
    std::string posted;      // the Date/Time line: "25-Dec-26 09:07"
    std::string bid;
    std::string subject;     // as the board shows it, trailing blanks kept
    std::vector<std::string> body;  // the lines without their line ends
};

enum class ReadCut {
    incomplete,  // the answer has not ended yet: read on
    complete,    // `message` holds the message
    refused,     // the board answered with an error
    malformed,   // the answer ended but is not the read of this message
};

struct ReadAnswer {
    ReadCut cut = ReadCut::incomplete;
    ReadMessage message;
    std::string why;  // refused, malformed: printable
};

// Cuts the answer to `R number`: `lines` are the board's lines since the
// command, without their line ends (CR LF or CR alone), the last one the
// prompt that may end the answer. `listedSize` is the size the listing
// gave; the body must have it, each line end counted as `lineEndBytes`
// (0: one byte or two, for a board whose count is not known), which tells
// the real end marker from one imitated in the body.
[[nodiscard]] ReadAnswer cutReadAnswer(std::span<const std::string> lines, int number, int listedSize,
                                       std::size_t lineEndBytes = 0);

// The command that reads a listed message on a board of `kind`: `R n`,
// and on JNOS `V n`, whose answer is the stored mail itself (headers and
// all), so that the listed size tells exactly where it ends.
[[nodiscard]] std::string readCommand(BoardKind kind, int number);

// Cuts the answer to readCommand on a board of `kind`, as cutReadAnswer
// does for fbb. LinBPQ's read ends "[End of Message #n from X]" below the
// body and two empty lines, the body counted with CR LF ends; JNOS's has
// no end marker: the stored mail, counted with LF ends, has the listed
// size, then comes the prompt. A cut that does not give the listed size
// exactly is never taken: the answer is read on, or found malformed.
[[nodiscard]] ReadAnswer cutBoardRead(std::span<const std::string> lines, const ListedMessage& listed, BoardKind kind);

// The body's size as the listing counts it, a line end as `lineEndBytes`.
[[nodiscard]] std::size_t bodySize(const std::vector<std::string>& body, std::size_t lineEndBytes);
