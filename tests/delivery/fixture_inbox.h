// A picked-up inbox with every handling code, an ARL text with fill-ins,
// a board's R: line and a time filed without Z.
#pragma once

#include <ctime>
#include <string>

inline std::string inboxRecord(const std::string& bid, const std::string& rLine, const std::string& preamble,
                               const std::string& name, const std::string& phone, const std::string& text)
{
    std::string r = "ST 45000 @ NTSOH $" + bid + "\r\nNTS TRAFFIC TO 45000\r\n";
    if (!rLine.empty()) r += rLine + "\r\n";
    return r + preamble + "\r\n" + name + "\r\n12 ELM STREET\r\nCENTERVILLE OH 45000\r\n" + phone + "\r\n" + text +
           "\r\nBOB\r\n/EX\r\n";
}

inline const std::string fixtureInbox =
    inboxRecord("1_W1AW", "R:270102/2100Z @:N0BBS.#OH.USA.NOAM #:77", "12 R HXC W1AW ARL 9 NEWINGTON CT 1200Z JAN 2",
                "MARY SAMPLE", "513 555 0100", "ARL FORTY SIX ARL SIXTY SEVEN 3 NO SUCH STREET X LOVE") +
    inboxRecord("2_W1AW", "", "13 P HXB12 W1AW 3 NEWINGTON CT 2230 270102", "JOHN DOE", "5135550101",
                "CALL ME SOON") +
    inboxRecord("3_W1AW", "R:270102/2100Z @:N0BBS.#OH.USA.NOAM", "14 R HXD W1AW ARL 6 NEWINGTON CT 0800Z 1-2-27",
                "ANN ROE", "UNKNOWN", "ARL FIFTY ONE BOB X THANKS") +
    inboxRecord("4_W1AW", "", "15 R HXA50 HXE W1AW 2 NEWINGTON CT 0900Z JAN 1", "AL POE", "555 0102", "REPLY PLEASE") +
    inboxRecord("5_W1AW", "", "16 R HXF15 W1AW 2 NEWINGTON CT 0900Z DEC 20", "CY LOE", "555 0103", "HAPPY HOLIDAYS") +
    inboxRecord("6_W1AW", "", "17 R HXG W1AW 2 NEWINGTON CT 0900Z JAN 2", "DI MOE", "555 0104", "SEE YOU");

// 2027-01-03 14:35:00 UTC
inline constexpr std::time_t fixtureNow = 1798986900;
