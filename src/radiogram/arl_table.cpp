#include "radiogram/arl_table.h"

#include <algorithm>
#include <array>

#include "radiogram/text_rules.h"

namespace {

// The ARRL's list of numbered radiograms (form FSD-3, the edition of its
// long-standing group one, "for possible relief emergency use", and group
// two, "routine messages"). The numbers between the groups and above
// SIXTY NINE have no text. A text's blanks are the fill-ins the words after
// the number give.
constexpr std::array<ArlText, 48> table = {{
    {1, "Everyone safe here. Please don't worry.", 0},
    {2, "Coming home as soon as possible.", 0},
    {3, "Am in _____ hospital. Receiving excellent care and recovering fine.", 1},
    {4, "Only slight property damage here. Do not be concerned about disaster reports.", 0},
    {5, "Am moving to new location. Send no further mail or communication. Will inform you of new address when relocated.", 0},
    {6, "Will contact you as soon as possible.", 0},
    {7, "Please reply by Amateur Radio through the amateur delivering this message. This is a free public service.", 0},
    {8, "Need additional _____ mobile or portable equipment for immediate emergency use.", 1},
    {9, "Additional _____ radio operators needed to assist with emergency at this location.", 1},
    {10, "Please contact _____. Advise to standby and provide further emergency information, instructions or assistance.", 1},
    {11, "Establish Amateur Radio emergency communications with _____ on _____ MHz.", 2},
    {12, "Anxious to hear from you. No word in some time. Please contact me as soon as possible.", 0},
    {13, "Medical emergency situation exists here.", 0},
    {14, "Situation here becoming critical. Losses and damage from _____ increasing.", 1},
    {15, "Please advise your condition and what help is needed.", 0},
    {16, "Property damage very severe in this area.", 0},
    {17, "REACT communications services also available. Establish REACT communication with _____ on channel _____.", 2},
    {18, "Please contact me as soon as possible at _____.", 1},
    {19, "Request health and welfare report on _____. (State name, address and telephone number.)", 1},
    {20, "Temporarily stranded. Will need some assistance. Please contact me at _____.", 1},
    {21, "Search and Rescue assistance is needed by local authorities here. Advise availability.", 0},
    {22, "Need accurate information on the extent and type of conditions now existing at your location. Please furnish this information and reply without delay.", 0},
    {23, "Report at once the accessibility and best way to reach your location.", 0},
    {24, "Evacuation of residents from this area urgently needed. Advise plans for help.", 0},
    {25, "Furnish as soon as possible the weather conditions at your location.", 0},
    {26, "Help and care for evacuation of sick and injured from this location needed at once.", 0},
    {46, "Greetings on your birthday and best wishes for many more to come.", 0},
    {47, "Reference your message number _____ to _____ delivered on _____ at _____ UTC.", 4},
    {50, "Greetings by Amateur Radio.", 0},
    {51, "Greetings by Amateur Radio. This message is sent as a free public service by ham radio operators at _____. Am having a wonderful time.", 1},
    {52, "Really enjoyed being with you. Looking forward to getting together again.", 0},
    {53, "Received your _____. It's appreciated; many thanks.", 1},
    {54, "Many thanks for your good wishes.", 0},
    {55, "Good news is always welcome. Very delighted to hear about yours.", 0},
    {56, "Congratulations on your _____, a most worthy and deserved achievement.", 1},
    {57, "Wish we could be together.", 0},
    {58, "Have a wonderful time. Let us know when you return.", 0},
    {59, "Congratulations on the new arrival. Hope mother and child are well.", 0},
    {60, "Wishing you the best of everything on _____.", 1},
    {61, "Wishing you a very Merry Christmas and a Happy New Year.", 0},
    {62, "Greetings and best wishes to you for a pleasant _____ holiday season.", 1},
    {63, "Victory or defeat, our best wishes are with you. Hope you win.", 0},
    {64, "Arrived safely at _____.", 1},
    {65, "Arriving _____ on _____. Please arrange to meet me there.", 2},
    {66, "DX QSLs are on hand for you at the _____ QSL Bureau. Send _____ self-addressed envelopes.", 2},
    {67, "Your message number _____ undeliverable because of _____. Please advise.", 2},
    {68, "Sorry to hear you are ill. Best wishes for a speedy recovery.", 0},
    {69, "Welcome to the _____. We are glad to have you with us and hope you will enjoy the fun and fellowship of the service.", 1},
}};

constexpr std::array<std::string_view, 19> unitWords = {
    "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN",
    "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN",
};
constexpr std::array<std::string_view, 8> tensWords = {
    "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY",
};

}  // namespace

std::span<const ArlText> arlTexts()
{
    return table;
}

const ArlText* findArlText(int number)
{
    const auto found = std::lower_bound(table.begin(), table.end(), number,
                                        [](const ArlText& entry, int n) { return entry.number < n; });
    return found != table.end() && found->number == number ? &*found : nullptr;
}

int numberWordValue(std::string_view word)
{
    if (word.size() < 3 || word.size() > 9) return 0;
    for (std::size_t i = 0; i < unitWords.size(); ++i)
        if (equalsIgnoringCase(word, unitWords[i])) return static_cast<int>(i) + 1;
    for (std::size_t i = 0; i < tensWords.size(); ++i)
        if (equalsIgnoringCase(word, tensWords[i])) return static_cast<int>(i) * 10 + 20;
    return 0;
}

std::string numberInWords(int n)
{
    if (n < 1 || n > 99) return {};
    if (n < 20) return std::string(unitWords[static_cast<std::size_t>(n - 1)]);
    std::string words(tensWords[static_cast<std::size_t>(n / 10 - 2)]);
    if (n % 10 != 0) words += " " + std::string(unitWords[static_cast<std::size_t>(n % 10 - 1)]);
    return words;
}

std::string arlEntryLine(const ArlText& text)
{
    constexpr std::size_t textColumn = 18;  // after the longest, "ARL TWENTY THREE"
    std::string line = "ARL " + numberInWords(text.number);
    line.resize(std::max(line.size() + 1, textColumn), ' ');
    return line + std::string(text.text);
}

std::optional<int> parseArlNumber(std::string_view text)
{
    text = trimmed(text);
    if (allDigits(text)) {
        const std::optional<int> n = parseSmallNumber(text);
        if (n && *n >= 1 && *n <= 99) return n;
        return std::nullopt;
    }
    const std::size_t gap = text.find_first_of(" -");
    const int first = numberWordValue(text.substr(0, gap));
    if (first == 0) return std::nullopt;
    if (gap == std::string_view::npos) return first;
    const int second = numberWordValue(trimmed(text.substr(gap + 1)));
    if (first < 20 || first % 10 != 0 || second == 0 || second > 9) return std::nullopt;
    return first + second;
}
