// What an operation that can fail hands back: ok, or the kind of failure
// with the system's error number and, where the caller has them, the words
// the operator is to read. Lower layers fill in the kind and the error;
// only the console turns a failure into the fatal report.
#pragma once

#include <string>
#include <utility>

enum class ResultKind {
    ok,
    system,   // the system refused; `error` says why
    refused,  // refused before the system was asked (a name no file can have)
    timedOut,     // a wait's time ran out
    interrupted,  // a signal asked the program to stop during a wait
    closed,       // the other end closed the link
    flooded,      // the other end sent more than a wait takes without the answer awaited
};

struct [[nodiscard]] Result {
    int error = 0;  // the errno value of the failure, 0 when there is none
    ResultKind kind = error == 0 ? ResultKind::ok : ResultKind::system;
    std::string words = {};  // for the operator, when the failure has its own
    bool ok() const { return kind == ResultKind::ok; }
};

// A refusal in the operator's own words, with no system error behind it.
inline Result refusal(std::string words) { return {0, ResultKind::refused, std::move(words)}; }
