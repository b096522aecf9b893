// The bytes of one AGW frame, for the scripted modems of the tests.
#pragma once

#include <string>

#include "agw/agw_frame.h"

inline std::string frameBytes(char kind, const std::string& from, const std::string& to, const std::string& data = {})
{
    AgwFrame frame;
    frame.kind = kind;
    frame.callFrom = from;
    frame.callTo = to;
    frame.data = data;
    return encodeAgwFrame(frame);
}
