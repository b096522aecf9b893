// The dialogue that sends records to a packet bulletin board, once logged
// in, as a pure function of the board's answers: given where the dialogue
// stands and the latest line the board sent, it says what to send next (a
// part of the current record, or the line that brings the board back to
// its prompt after a refusal), to wait, or how the record ended. It never
// guesses: an answer it does not expect stops the record, because a line
// sent after a refusal is run by the board as a command; an answer that
// belongs to no question it asked (a second confirmation or prompt, a
// confirmation of another message) puts it out of step with the board.
#pragma once

#include <string>
#include <string_view>

#include "board/board_lines.h"

enum class DialoguePhase {
    ready,          // at the command prompt
    sendLineSent,   // waiting for the title question
    subjectSent,    // waiting for the text question
    bodySent,       // the text and its end line sent: waiting for the confirmation
    afterRecord,    // the record ended: waiting for the prompt before the next one
    loggingOff,     // the log-off line sent: waiting for the board to close
};

struct DialogueState {
    DialoguePhase phase = DialoguePhase::ready;
    bool noRoute = false;        // the board warned it has no route for the current record
    bool abortPending = false;   // the board offered to abort on an empty line: send one
    bool abortSent = false;      // the empty line that aborts (or cancels at the title) was sent
    bool abortTextSent = false;  // the line that cancels a message's text was sent
    std::string bid;             // the current record's bulletin id
    std::string zip;             // the current record's addressee, as on its send line
    long expectedSize = -1;      // the record's text as this board counts it; -1: not compared
    bool queryAnswered = false;  // the one-byte answer to the board's send question was sent
    BoardKind board = BoardKind::generic;
};

enum class DialogueAction {
    wait,          // nothing to send: read the board's next line
    atPrompt,      // the board is at its prompt: start the next record or log off
    sendSubject,
    sendBody,      // the text lines and the end line, then wait for the confirmation
    sendAbortLine,  // an empty line: aborts the board's question after a refusal
    sendAbortText,  // the dialect's abort line: cancels the text the board asks for after a refusal
    sendQueryAnswer,  // the one byte that answers the board's question after the end line
    dropLink,      // the board asks for a text it cannot be told to abandon: only dropping the link ends it
    delivered,     // the board confirmed the record
    queued,        // the board took it for filing later, naming no message: not proved yet
    storedAltered, // the board confirmed it with another size than sent: its copy is not the record
    alreadyHeld,   // the board already holds a message with this id
    refused,       // the board refused the record before it had all of it
    unconfirmed,   // the record was sent but the board did not confirm it
};

struct DialogueStep {
    DialogueState next;
    DialogueAction action = DialogueAction::wait;
    int messageNumber = 0;   // delivered: the board's number, 0 when it gave none
    long confirmedSize = -1; // delivered, storedAltered: the size the board confirmed, -1 when none
    bool usedLine = true;    // false: a partial line was not acted on; offer it again once whole
    bool outOfStep = false;  // the record stopped on an answer to no question asked: send nothing more
};

// The next step after the board sent `line`. `complete` is false for the
// start of a line whose end has not come yet (a prompt with no line end):
// such a line is acted on only when it ends as a question or prompt does
// (':', '?', '>') and is the one the dialogue waits for, and it never
// stops anything.
[[nodiscard]] DialogueStep answerBoardLine(const DialogueState& state, std::string_view line, bool complete = true);

// Starts a record at the prompt: the caller sends its send line.
// `expectedSize` is the record's text as the board counts it, -1 where the
// board shows no size to compare.
[[nodiscard]] DialogueState startRecord(const DialogueState& state, std::string_view bid, std::string_view zip = {},
                                        long expectedSize = -1);

// Starts the log-off at the prompt: the caller sends "B".
[[nodiscard]] DialogueState startLogOff(const DialogueState& state);
