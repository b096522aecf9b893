// Records for the printed form's tests: one message of each kind the form
// must show, as a message file holds them (lines ended CR LF).
#pragma once

#include <string>
#include <vector>

namespace formfixture {

using Lines = std::vector<std::string>;

// A text line as the program saves it: 78 characters.
inline std::string textLine(const std::string& text)
{
    return text + std::string(text.size() < 78 ? 78 - text.size() : 0, ' ');
}

inline std::string fileOf(const Lines& lines)
{
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// "GROUP01" to "GROUPnn" in text lines of the program's length.
inline Lines numberedText(int groups)
{
    Lines lines;
    std::string line;
    for (int i = 1; i <= groups; ++i) {
        const std::string group = std::string(i < 10 ? "GROUP0" : "GROUP") + std::to_string(i);
        if (line.size() + 1 + group.size() > 77) {
            lines.push_back(textLine(line));
            line.clear();
        }
        line += (line.empty() ? "" : " ") + group;
    }
    if (!line.empty()) lines.push_back(textLine(line));
    return lines;
}

inline std::string numberedGroups(int groups)
{
    std::string text;
    for (int i = 1; i <= groups; ++i) text += std::string(i == 1 ? "" : " ") + (i < 10 ? "GROUP0" : "GROUP") + std::to_string(i);
    return text;
}

inline Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Relayed with two handling codes, an ARL text and its check.
inline const Lines arlMessage = {
    "ST 45000 @ NTSOH", "NTS TRAFFIC TO 45000", "945 P HXB12 HXC N2XYZ ARL 8 BUTLER NJ 1830Z JUL 1",
    "MARY SAMPLE", "12 ELM STREET", "CENTERVILLE OH 45000", "513 555 0100",
    textLine("ARL FIFTY ARL SIXTY TWO HAPPY NEW YEAR"), "BOB", "/EX"};

// Written by hand with BT between the parts and a note on either side of
// the text.
inline const Lines notedMessage = {
    "SP 45202 @ NTSOH", "NTS TRAFFIC TO 45202", "NR 12 R N0CALL 5 ANYTOWN OH 0905Z JUL 13",
    "JOHN DOE", "45 MAIN ST", "CINCINNATI OH 45202", "513 555 0199", "OP NOTE PHONED TWICE NO ANSWER", "BT",
    "PLEASE CALL HOME ALL WELL", "BT", "SUE", "OP NOTE RELAYED FROM 40M NET", "/EX"};

inline const Lines longMessage = concat(
    {"ST 45000 @ NTSOH", "NTS TRAFFIC TO 45000", "8 R N0CALL 40 ANYTOWN OH 0905z/920314", "MARY SAMPLE",
     "12 ELM STREET", "CENTERVILLE OH 45000", "513 555 0100"},
    concat(numberedText(40), {"BOB", "/EX"}));

// The most the form holds on one sheet: 50 groups, the longest preamble
// boxes, notes on both sides and a return address.
inline const Lines fullMessage = concat(
    {"ST 45000 @ NTSOH", "NTS TRAFFIC TO 45000",
     "999 TEST EMERGENCY HXB12 HXC KD2ABC ARL 14/ARL 15 SOUTH SAN FRANCISCO CA 1830Z JUL 13", "MARY SAMPLE",
     "12 ELM STREET APT 4", "CENTERVILLE OH 45000", "513 555 0100", "OP NOTE PHONED TWICE NO ANSWER",
     "OP NOTE LEFT A MESSAGE"},
    concat(numberedText(50),
           {"BOB SMITH N0CALL", "1 OAK AVE", "ANYTOWN OH 45001", "513 555 0111", "OP NOTE RELAYED FROM 40M NET", "/EX"}));

// Markup characters in the address and the text, and a letter in UTF-8,
// which must come back as they stand.
inline const Lines markupMessage = {
    "ST 45000 @ NTSOH", "NTS TRAFFIC TO 45000", "9 R N0CALL 3 ANYTOWN OH 0905z/920314",
    "MARY <b>&\" SAMPLE", "12 RUE REN\xC3\x89", "CENTERVILLE OH 45000", "UNKNOWN", textLine("HELLO <b>&\" WORLD"),
    "BOB", "/EX"};

}  // namespace formfixture
