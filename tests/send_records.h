// Message records for the sender's tests, in the form the program saves
// them and free of findings: a send line, the subject, the preamble with
// the right check, the addressee, the text, the signature and "/EX".
#pragma once

#include <string>
#include <vector>

#include "radiogram/radiogram.h"

inline std::string recordLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// A record numbered `number` to `zip` in `state` with one text line.
inline std::string radiogram(int number, const std::string& zip, const std::string& state, const std::string& text,
                             const std::string& town = "CENTERVILLE")
{
    const std::string check = std::to_string(countGroups(text));
    return recordLines({"ST " + zip + " @ NTS" + state + " ", "NTS TRAFFIC TO " + zip + " ",
                        std::to_string(number) + " R N0CALL  " + check + " ANYTOWN OH 0905z/920314", "MARY SAMPLE ",
                        "12 ELM STREET ", town + " " + state + " " + zip + " ", "513 555 0100 ", text + " ", "BOB ",
                        "/EX"});
}
