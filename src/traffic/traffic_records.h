// Log lines for the records of a message file: what a save, a relay save,
// a send and a pickup log about a message, and the lines an earlier run
// left out when it was cut off between an act and its line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reading/message_reader.h"
#include "traffic/traffic_log.h"

namespace traffic {

// Who the station is: its call sign and the names it signs its own
// messages with (besides the call).
struct Station {
    std::string call;
    std::vector<std::string> ownNames;
};

// The names of a comma-separated list, without the blanks around them.
[[nodiscard]] std::vector<std::string> namesOf(std::string_view list);

// ownParty when the signature is the station's call or one of its names.
[[nodiscard]] std::string_view partyOf(std::string_view signature, const Station& station);

// A line of `kind` for `record` as it stands in the message file `file`:
// the preamble's fields, the zip, the addressee, and for originated lines
// the party.
[[nodiscard]] Entry entryForRecord(const FileRecord& record, std::string_view kind, std::string_view file,
                                   std::string_view when, const Station& station);

// The same, for one record's bytes (what a save appends).
[[nodiscard]] Entry entryForRecordBytes(std::string_view recordBytes, std::string_view kind, std::string_view file,
                                        std::string_view when, const Station& station);

// The kind of the line for a save of `station`'s `number`: originated
// again when a line of that number was logged the same day.
[[nodiscard]] std::string_view originatedKind(const std::vector<Entry>& logged, std::string_view station,
                                              std::string_view number, std::string_view day);

// True when `logged` has an originated line of the same message as
// `entry`: the same station, number, time and date filed.
[[nodiscard]] bool logsMessage(const std::vector<Entry>& logged, const Entry& entry);

// The lines of a log by their station and message number, so that a file
// of many records is held against a long log without reading all of it
// for each record. The lines stay where they are: the index points at them.
struct LoggedNumbers {
    std::unordered_map<std::string, std::vector<const Entry*>> byNumber;
};
// `logged` must outlive the index.
[[nodiscard]] LoggedNumbers indexByNumber(const std::vector<Entry>& logged);
[[nodiscard]] bool logsMessage(const LoggedNumbers& logged, const Entry& entry);
// What makes two originated lines the same message for logsMessage, as one text.
[[nodiscard]] std::string messageKey(const Entry& entry);

// When the record says it was filed: its preamble's time and date in the
// form the program writes them ("0905z", "920314"), or `otherwise`.
[[nodiscard]] std::string filedStamp(const Preamble& preamble, std::string_view otherwise);

// The originated lines missing from `logged` for the station's own records
// of a message file (its station of origin is the station's call), marked
// recovered. The file is read a record at a time.
[[nodiscard]] std::vector<Entry> missingOriginated(std::string_view fileBytes, const std::vector<Entry>& logged,
                                                   const Station& station, std::string_view file,
                                                   std::string_view now);

// The same for one record: its line when it is the station's own and not
// logged.
[[nodiscard]] std::optional<Entry> missingOriginatedFor(const FileRecord& record, const LoggedNumbers& logged,
                                                        const Station& station, std::string_view file,
                                                        std::string_view now);

// A record whose station and number the log shows originated on another
// day of the record's year: a number used again by mistake.
struct NumberReuse {
    int line = 0;          // the record's preamble line in the file
    std::string number;
    std::string station;
    std::string day;       // when the log's message was originated: 2027-01-02
};
[[nodiscard]] std::optional<NumberReuse> numberReuseOf(const FileRecord& record, const LoggedNumbers& logged);

// The received lines missing from `logged` for the records of an inbox
// (by their bulletin ids), marked recovered.
[[nodiscard]] std::vector<Entry> missingReceived(const MessageFileView& inbox, const std::vector<Entry>& logged,
                                                 std::string_view inboxPath, std::string_view now);

}  // namespace traffic
