// What an operation that can fail hands back: ok, or what failed (the
// operation, the path or peer it was done to), the kind of failure, the
// system's error number and, where the layer that met it has them, its own
// words. A failure describes itself; callers print describe() and add only
// where the operator stands.
#pragma once

#include <string>
#include <string_view>
#include <utility>

enum class ResultKind {
    ok,
    system,   // the system refused; `error` says why
    refused,  // refused before the system was asked (a name no file can have)
    timedOut,     // a wait's time ran out
    interrupted,  // a signal asked the program to stop during a wait
    closed,       // the other end closed the link
    flooded,      // the other end sent more than a wait takes without the answer awaited
    busy,         // another program holds what was asked for, and it was not waited for
};

struct [[nodiscard]] Result {
    int error = 0;  // the errno value of the failure, 0 when there is none
    ResultKind kind = error == 0 ? ResultKind::ok : ResultKind::system;
    std::string words = {};      // why, in the words of the layer that met it, in place of the system's
    std::string operation = {};  // what was being done: "read", "write", "open", "lock"
    std::string subject = {};    // the path or peer it was done to
    bool ok() const { return kind == ResultKind::ok; }
    // Why it failed: the words, else the system's text for the error, else
    // the kind's own ("interrupted").
    std::string reason() const;
    // "cannot OPERATION SUBJECT: REASON", or the reason alone when nothing
    // is named; empty when ok.
    std::string describe() const;
};

// A refusal in the operator's own words, with no system error behind it.
inline Result refusal(std::string words) { return {0, ResultKind::refused, std::move(words)}; }

// A failure of the system call just made, from errno.
Result systemFailure();

// `result` with what failed named, unless a lower layer named it already.
Result failedTo(Result result, std::string_view operation, std::string_view subject);

// The system's text for an errno value.
std::string systemErrorText(int error);
