#include "base/result.h"

#include <cerrno>
#include <cstring>

#include "base/text.h"

namespace {

std::string_view kindText(ResultKind kind)
{
    switch (kind) {
    case ResultKind::ok: return {};
    case ResultKind::system: return "failed";
    case ResultKind::refused: return "refused";
    case ResultKind::timedOut: return "no answer in time";
    case ResultKind::interrupted: return "interrupted";
    case ResultKind::closed: return "the other end closed the link";
    case ResultKind::flooded: return "too much without the answer awaited";
    case ResultKind::busy: return "in use by another program";
    }
    return {};
}

}  // namespace

std::string Result::reason() const
{
    if (!words.empty()) return words;
    if (error != 0) return systemErrorText(error);
    return std::string(kindText(kind));
}

std::string Result::describe() const
{
    if (ok()) return {};
    if (operation.empty()) return reason();
    std::string text = "cannot " + operation;
    if (!subject.empty()) text += " " + printable(subject);
    return text + ": " + reason();
}

Result systemFailure() { return Result{errno}; }

Result failedTo(Result result, std::string_view operation, std::string_view subject)
{
    if (result.ok() || !result.operation.empty()) return result;
    result.operation = std::string(operation);
    result.subject = std::string(subject);
    return result;
}

std::string systemErrorText(int error) { return std::strerror(error); }
