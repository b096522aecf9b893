// A message as a pickup reads it off the board, for the inbox's tests.
#pragma once

#include <string>
#include <vector>

#include "pickup/board_read.h"

inline ReadMessage pickedUpMessage(const std::vector<std::string>& body, const std::string& bid = "101_N0BBS")
{
    ReadMessage m;
    m.number = 101;
    m.from = "W1AAA";
    m.zip = "45000";
    m.route = "NTSOH";
    m.typeStatus = "T$";
    m.posted = "25-Dec-26 09:07";
    m.bid = bid;
    m.subject = "QTC1 ANYTOWN OH 45000 ";
    m.body = body;
    return m;
}
