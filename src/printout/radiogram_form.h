// The boxes of the radiogram form, filled from one record of a message
// file: what the printed page shows, in the form's order. Pure: the record
// in, plain texts out (the record's bytes as they stand; the page escapes
// them).
#pragma once

#include <string>
#include <vector>

#include "reading/message_reader.h"

// A "received from" or "sent to" box: the other station (or board), and
// when.
struct HandlingBox {
    std::string station;
    std::string date;
    std::string time;
};

struct RadiogramForm {
    // The preamble's boxes, as written in the record.
    std::string number;
    std::string precedence;
    std::string handling;
    std::string station;
    std::string check;
    std::string place;
    std::string time;
    std::string date;
    std::vector<std::string> addressee;      // name, street, town: the phone apart
    std::string phone;
    std::vector<std::string> addressNotes;   // OP NOTE lines after the address
    std::vector<std::string> groups;         // the text, group by group
    std::string signature;
    std::vector<std::string> returnLines;    // the signer's address, if given
    std::vector<std::string> closingNotes;   // OP NOTE lines after the signature
    HandlingBox received;                    // blank where nothing is known
    HandlingBox sent;
};

[[nodiscard]] RadiogramForm formOfRecord(const FileRecord& record);
