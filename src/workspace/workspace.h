// The one record of a run: the operator's settings, the 14 header fields,
// the 15 text lines and the cursor shared by the header form and the editor.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int headerFieldCount = 14;
inline constexpr int textLineCount = 15;
inline constexpr int textLineLength = 78;

// Indices into Workspace::header (1 to 14; index 0 is unused).
enum HeaderField : int {
    toElement = 1,
    toAddress,
    toCity,
    toState,
    toZip,
    toPhone,
    msgPriority,
    handlingInst,
    signature,
    returnAddress,
    returnCity,
    returnState,
    returnZip,
    returnPhone,
};

inline constexpr std::string_view phoneDefault = "UNKNOWN ";

struct OperatorProfile {
    std::string callSign;          // answer + one blank
    float messageNumber = 0;       // number of the next message
    std::string messageFileName;   // as typed
    std::string arlPrefix;         // "ARL" or empty
    std::string placeOfOrigin;     // answer + one blank
    std::string editorTitle;       // blank + file name + blank
};

// The header and text as the last save wrote them, or as the run started
// before any save: what an abrupt end would lose is what differs.
struct SavedWork {
    std::array<std::string, headerFieldCount + 1> header;
    std::array<std::string, textLineCount + 1> text;
};

// Relay mode: the preamble of a received radiogram as copied, field by
// field, and the relaying operator's two notes. Each value is stored as the
// header fields are: empty, or what was typed and one blank.
enum RelayField : int {
    relayNumber = 1,
    relayPrecedence,
    relayHandling,
    relayStation,
    relayCheck,
    relayPlace,
    relayTimeFiled,
    relayDateFiled,
    relayNoteAfterAddress,
    relayNoteAfterSignature,
    relayReceivedFrom,  // the station and net it came from: for the log, not the record
};
inline constexpr int relayPreambleFieldCount = relayDateFiled;
inline constexpr int relayFieldCount = relayReceivedFrom;

struct RelayState {
    bool active = false;  // the run relays received traffic (`tarvo relay`)
    std::array<std::string, relayFieldCount + 1> fields;  // [1..11]
    std::string inboxId;  // the bulletin id of the inbox copy it was opened from, if so
};

// The station's own files and names, found by the program's start from
// the settings file and the state directory. An empty path keeps nothing
// (a workspace made for a test).
struct StationFiles {
    std::string logPath;        // the traffic log
    std::string keptPath;       // the setup's answers of the last run
    std::string settingsCall;   // the settings file's call: the default call sign
    std::vector<std::string> ownNames;  // signatures that make a message the station's own
};

struct Workspace {
    OperatorProfile profile;
    std::array<std::string, headerFieldCount + 1> header;  // [1..14]
    std::array<std::string, textLineCount + 1> text;       // [1..15], 78 chars each
    int cursorRow = 0;
    int cursorCol = 0;
    std::string lastKey;  // one character, or 0 + scan code for an extended key
    SavedWork saved;
    RelayState relay;
    std::string answers;  // a service reply: the message it answers, for the log
    StationFiles station;
};

// A workspace in the state a run starts with: every text line 78 blanks,
// the addressee's phone "UNKNOWN ", everything else empty or 0.
Workspace makeWorkspace();

// Sets text line n to `value`, padded with blanks or cut to 78 characters.
void setTextLine(Workspace& ws, int n, std::string_view value);

// Empties the received preamble and the notes: each relayed message has
// its own.
void clearRelayEntries(RelayState& relay);
