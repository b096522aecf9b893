#include "traffic/monthly_report.h"

#include <cstdio>

namespace traffic {

namespace {

struct Verdict {
    bool counts = false;
    Count count = Count::originated;
    std::string reason;  // when it does not count
};

Verdict counted(Count count) { return {true, count, {}}; }
Verdict notCounted(std::string reason) { return {false, Count::originated, std::move(reason)}; }

// Handling on the air: through the software modem, or a command link the
// operator marked as radio. A board reached over a network is no handling.
Verdict onTheAir(const Entry& entry, Count count)
{
    if (entry.radio == "yes") return counted(count);
    if (entry.link == telnetLink) return notCounted("telnet over a network, not on the air");
    if (entry.link == commandLink) return notCounted("a --via link not marked radio (radio-via = yes)");
    if (entry.link.empty()) return notCounted("the link is not known (a recovered line)");
    return notCounted("not on the air");
}

Verdict originatedVerdict(const Entry& entry)
{
    if (entry.kind == originatedAgain) return notCounted("saved again the same day: counted once");
    if (entry.party == ownParty) return notCounted("the station's own message, not a third party's");
    return counted(Count::originated);
}

Verdict relayedVerdict(const Entry& entry, const std::vector<Entry>& entries)
{
    if (logsBid(entries, received, entry.inboxId))
        return notCounted("picked up from the inbox: counted by its received line");
    return counted(Count::received);
}

Verdict verdictOf(const Entry& entry, const std::vector<Entry>& entries)
{
    if (isOriginated(entry)) return originatedVerdict(entry);
    if (entry.kind == relayedIn) return relayedVerdict(entry, entries);
    if (entry.kind == sent) return onTheAir(entry, Count::sent);
    if (entry.kind == received) return onTheAir(entry, Count::received);
    if (entry.kind == delivered) return counted(Count::delivered);
    if (entry.kind == undeliverable) return notCounted("not delivered");
    if (entry.kind == service) return notCounted("a service message");
    return notCounted("a kind of line the report does not count");
}

}  // namespace

std::size_t MonthReport::total() const
{
    std::size_t sum = 0;
    for (const auto& lines : counted) sum += lines.size();
    return sum;
}

MonthReport countMonth(const std::vector<Entry>& entries, std::string_view month)
{
    MonthReport report;
    report.month = month;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (monthOf(entries[i].when) != month) continue;
        Verdict verdict = verdictOf(entries[i], entries);
        if (verdict.counts) report.counted[static_cast<std::size_t>(verdict.count)].push_back(i);
        else report.notCounted.push_back({i, std::move(verdict.reason)});
    }
    return report;
}

std::string previousMonth(std::time_t now)
{
    std::tm utc{};
    gmtime_r(&now, &utc);
    int year = utc.tm_year + 1900;
    int month = utc.tm_mon;  // 0-based this month = 1-based last month
    if (month == 0) {
        month = 12;
        --year;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

bool isMonthText(std::string_view month)
{
    if (month.size() != 7 || month[4] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u})
        if (month[i] < '0' || month[i] > '9') return false;
    const int number = (month[5] - '0') * 10 + (month[6] - '0');
    return number >= 1 && number <= 12;
}

}  // namespace traffic
