// Fuzz target: the pickup's pure parts. The input is read line by line as
// the board's answers (a listing, a read) and whole as an inbox and as a
// settings file. Whatever the bytes: a message cut out of a read either
// has a record that reads back as exactly that message or is refused; a
// message stored in an inbox is found there again as held; a log line is
// one line of nine fields with no control byte; and the settings and zip
// lists read without fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "board/settings.h"
#include "edges/message_store.h"
#include "pickup/board_listing.h"
#include "pickup/board_read.h"
#include "pickup/inbox.h"
#include "pickup/zip_list.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

std::vector<std::string> linesOf(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
        lines.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    lines.emplace_back("(1) N0BBS BBS (H for help) >");
    return lines;
}

void checkLogLine(const std::string& line)
{
    check(line.ends_with('\n'));
    check(std::count(line.begin(), line.end(), '\t') == 8);
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        check(line[i] == '\t' || (static_cast<unsigned char>(line[i]) >= 0x20 && line[i] != 0x7F));
}

// The inbox after the message store appends `record` to it.
std::string appended(std::string_view inbox, const std::string& record)
{
    const std::size_t tail = std::min(inbox.size(), appendTailLength);
    const AppendPlan plan = planAppend(inbox.substr(inbox.size() - tail), static_cast<off_t>(inbox.size()));
    return std::string(inbox.substr(0, static_cast<std::size_t>(plan.writeAt))) + plan.before + record + plan.after;
}

void checkRead(const std::vector<std::string>& lines, std::string_view inbox)
{
    for (const int size : {0, 1, 6, 7, 64})
        if (ReadAnswer answer = cutReadAnswer(lines, 101, size); answer.cut == ReadCut::complete) {
            const ReadMessage& message = answer.message;
            checkLogLine(inboxLogLine({"2026-12-25T09:07:41Z", "bbs", size}, message));
            const std::string record = inboxRecord(message);
            if (!inboxRecordProblem(message, record).empty()) continue;
            check(decideTake(appended(inbox, record), message.bid, inboxBody(message)) == TakeDecision::killOnly);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = linesOf(bytes);
    for (const std::string& line : lines)
        if (const std::optional<ListedMessage> listed = parseListingLine(line)) check(listed->number > 0);
    checkRead(lines, bytes);
    const ParsedZipList zips = parseZipList(bytes);
    check(zips.error.ok() != zips.items.empty());
    for (const ZipItem& item : zips.items) check(item.text.size() == 5 || item.prefix);
    const ParsedSettings settings = parseSettings(bytes, "tarvo.conf");
    check(settings.error.ok() || settings.settings.empty());
    return 0;
}
