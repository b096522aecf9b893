// The words that identify each kind of answer of a board.
#include "board/board_lines.h"

#include <algorithm>
#include <optional>
#include <string>

#include "radiogram/text_rules.h"

namespace {

BoardLine kindOnly(BoardLineKind kind)
{
    BoardLine line;
    line.kind = kind;
    return line;
}

bool has(const std::string& low, std::string_view word) { return low.find(word) != std::string::npos; }

bool endsAsQuestion(std::string_view trimmedLine)
{
    return !trimmedLine.empty() && (trimmedLine.back() == ':' || trimmedLine.back() == '?');
}

// The number that follows `at` in `low` after blanks, or -1.
long numberAt(const std::string& low, std::size_t at)
{
    while (at < low.size() && low[at] == ' ') ++at;
    long number = 0;
    std::size_t digits = 0;
    for (; at < low.size() && isDigit(low[at]) && digits < 9; ++at, ++digits) number = number * 10 + (low[at] - '0');
    return digits == 0 ? -1 : number;
}

// "Message # 102 is sent" or "Message: 2 Bid: ...": the number, or 0.
int messageNumberIn(const std::string& low)
{
    std::size_t at = low.find("message #");
    if (at == std::string::npos) at = low.find("msg #");
    if (at != std::string::npos) return static_cast<int>(std::max(0L, numberAt(low, low.find('#', at) + 1)));
    if (low.starts_with("message:")) return static_cast<int>(std::max(0L, numberAt(low, 8)));
    return 0;
}

// "Size: 56 bytes", "Size: 99": the number, or -1.
long sizeIn(const std::string& low)
{
    const std::size_t at = low.find("size:");
    return at == std::string::npos ? -1 : numberAt(low, at + 5);
}

// The word after "Bid:" in `line`, or empty.
std::string_view bidIn(std::string_view line, const std::string& low)
{
    const std::size_t at = low.find("bid:");
    if (at == std::string::npos) return {};
    std::size_t first = at + 4;
    while (first < line.size() && line[first] == ' ') ++first;
    std::size_t last = first;
    while (last < line.size() && line[last] != ' ') ++last;
    return line.substr(first, last - first);
}

BoardLine confirmationIn(std::string_view line, const std::string& low)
{
    BoardLine confirmed = kindOnly(BoardLineKind::confirmation);
    confirmed.messageNumber = messageNumberIn(low);
    confirmed.bid = bidIn(line, low);
    confirmed.size = sizeIn(low);
    const bool numbered = confirmed.messageNumber > 0 && (has(low, "sent") || low.starts_with("message:"));
    if (numbered || !confirmed.bid.empty()) return confirmed;
    return kindOnly(BoardLineKind::other);
}

// The board's answer to a send line whose id it holds already, in its
// exact words: "Message for ZIP has been cancelled (message has no title)."
// Any other cancel is a refusal.
BoardLine duplicateIdIn(std::string_view line, const std::string& low)
{
    constexpr std::string_view head = "message for ";
    constexpr std::string_view tail = " has been cancelled (message has no title).";
    if (!low.starts_with(head) || !low.ends_with(tail) || low.size() <= head.size() + tail.size())
        return kindOnly(BoardLineKind::other);
    const std::string_view zip = line.substr(head.size(), line.size() - head.size() - tail.size());
    if (zip.find(' ') != std::string_view::npos) return kindOnly(BoardLineKind::other);
    BoardLine duplicate = kindOnly(BoardLineKind::duplicateId);
    duplicate.zip = zip;
    return duplicate;
}

// Only plain refusals of the login count: a banner may well use the words
// "invalid" or "refused" about something else.
bool isLoginRejection(const std::string& low)
{
    constexpr std::string_view refusals[] = {
        "invalid call", "invalid password", "bad password", "wrong password", "incorrect password",
        "password incorrect", "access denied", "not authorized", "not authorised", "login refused",
        "login failed", "not allowed to connect", "login incorrect", "unregistered callsign",
    };
    for (const std::string_view refusal : refusals)
        if (has(low, refusal)) return true;
    return false;
}

// A line with the control bytes a board puts before its words (JNOS
// rubs out its send question with backspaces) left out at its start.
std::string_view afterControls(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && (static_cast<unsigned char>(text[first]) < 0x20 || text[first] == ' ')) ++first;
    return text.substr(first);
}

bool startsWithWords(std::string_view text, std::string_view words)
{
    return !words.empty() && startsWithIgnoringCase(text, words);
}

// The answers a board of this kind words its own way; none for the rest.
std::optional<BoardLine> dialectLine(std::string_view text, const BoardDialect& dialect)
{
    if (startsWithWords(text, dialect.sendQuery)) return kindOnly(BoardLineKind::sendQuery);
    if (startsWithWords(text, dialect.titleQuestion)) return kindOnly(BoardLineKind::titleQuestion);
    if (startsWithWords(text, dialect.textQuestion)) return kindOnly(BoardLineKind::textQuestion);
    if (!dialect.queued.empty() && equalsIgnoringCase(afterControls(text), dialect.queued))
        return kindOnly(BoardLineKind::queued);
    if (startsWithWords(text, dialect.duplicateId)) {
        BoardLine duplicate = kindOnly(BoardLineKind::duplicateId);
        duplicate.bid = trimmed(text.substr(dialect.duplicateId.size()));
        if (duplicate.bid.find(' ') == std::string_view::npos) return duplicate;
    }
    return std::nullopt;
}

}  // namespace

BoardLine classifyBoardLine(std::string_view line, BoardKind kind)
{
    const std::string_view text = trimmed(line);
    if (text.empty()) return kindOnly(BoardLineKind::blank);
    if (std::optional<BoardLine> own = dialectLine(text, dialectOf(kind))) return *own;
    const std::string low = lowerCased(text);
    if (low == "please enter your name") return kindOnly(BoardLineKind::nameQuestion);
    if (text.starts_with("***")) return kindOnly(BoardLineKind::error);
    if (BoardLine confirmed = confirmationIn(text, low); confirmed.kind == BoardLineKind::confirmation)
        return confirmed;
    if (BoardLine duplicate = duplicateIdIn(text, low); duplicate.kind == BoardLineKind::duplicateId) return duplicate;
    if (has(low, "cancel")) return kindOnly(BoardLineKind::cancelled);
    if (has(low, "press enter") && has(low, "abort")) return kindOnly(BoardLineKind::abortOffer);
    if (has(low, "no forwarding route") || has(low, "no route")) return kindOnly(BoardLineKind::noRoute);
    if (text.back() == '>') return kindOnly(BoardLineKind::prompt);
    if (has(low, "title")) return kindOnly(BoardLineKind::titleQuestion);
    if (has(low, "text") && (has(low, "enter") || has(low, "/ex"))) return kindOnly(BoardLineKind::textQuestion);
    if ((has(low, "password") || has(low, "passwd")) && endsAsQuestion(text))
        return kindOnly(BoardLineKind::passwordQuestion);
    if ((has(low, "callsign") || has(low, "call sign") || has(low, "login") || low.ends_with("user:")) &&
        endsAsQuestion(text))
        return kindOnly(BoardLineKind::callQuestion);
    if (isLoginRejection(low)) return kindOnly(BoardLineKind::loginRejected);
    return kindOnly(BoardLineKind::other);
}

bool endsAsQuestionOrPrompt(std::string_view partialLine)
{
    const std::string_view text = trimmed(partialLine);
    return endsAsQuestion(text) || (!text.empty() && text.back() == '>');
}
