// Fuzz target: the whole program on the in-memory console. The input is a
// stream of keys that runs from the start-up screens through the setup, the
// main menu, line entry, the header form, the editor and the preview; the
// run ends when the keys run out. While a key is awaited the driver checks
// what must always hold: text lines of 78 characters, the editor cursor in
// the text area, the four limited header fields within their limits outside
// the form, no control code in anything typed (text, header fields, setup
// answers), only the program's own colours on the screen, no fatal report,
// and afterwards a message file made of whole records, one for every save,
// with no control code but its line ends, in which the check finds no error.
//
// Input: the first byte chooses the start. Even: the setup is answered by
// the driver and the keys begin at the main menu. Odd: the keys begin at
// the title screen; the driver answers only the file-name question, so no
// input names a file outside the scratch directory. With 2 added (2, 3):
// the same in relay mode, whose received preamble and notes must always
// keep to their limits and entry rules and hold no control code. Then every byte is a
// key: 0xF0-0xFE are extended keys and Ctrl-Break, 0xFF is a pause (keys
// before it arrive together, type-ahead; a poll at the pause finds none),
// and 0xEE makes the byte after it a plain character.
//
// The screens return to the driver at the run's end, so destructors run and
// leak detection stays on. Runs work in a scratch directory of their own; give
// libFuzzer an absolute -artifact_prefix, as a crash is written from there.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "reading/message_reader.h"
#include "reading/message_rules.h"
#include "console/console.h"
#include "console/fatal.h"
#include "screen/keys.h"
#include "console/message_file.h"
#include "screen/screen.h"
#include "radiogram/text_rules.h"
#include "edges/sound.h"
#include "relay/relay_rules.h"
#include "shell/menu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "workspace/workspace.h"

extern "C" int __real_poll(pollfd* fds, nfds_t count, int timeout);

// Only the pause before "Hit any key" polls no descriptor at all.
extern "C" int __wrap_poll(pollfd* fds, nfds_t count, int timeout)
{
    if (count == 0) return 0;
    return __real_poll(fds, count, timeout);
}

namespace {

constexpr std::string_view fileName = "msgs.txt";
constexpr uint8_t pauseByte = 0xFF;
constexpr uint8_t literalByte = 0xEE;
constexpr uint8_t firstExtendedByte = 0xF0;
constexpr Key extendedKeys[] = {
    extKey(scan::left), extKey(scan::right), extKey(scan::up),       extKey(scan::down),
    extKey(scan::home), extKey(scan::end),   extKey(scan::ins),      extKey(scan::del),
    extKey(scan::f1),   extKey(scan::pgUp),  extKey(scan::ctrlLeft), extKey(scan::ctrlRight),
    extKey(scan::ctrlEnd), extKey(scan::shiftTab), Key{Key::ctrlBreak, 0},
};
static_assert(firstExtendedByte + std::size(extendedKeys) == pauseByte);

struct DriverState {
    Run run;  // a new run for each input
    Workspace ws;
    std::string_view input;
    std::size_t at = 0;
    std::deque<Key> forced;  // keys the driver types before the input's
    bool inSetup = false;
    bool inMenu = false;
    float firstNumber = 0;
    Key lastKeys[2]{};  // the last key handed out, and the one before
    bool fileClosed = false;
};

DriverState driver;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    for (int r = 1; r <= screenRows; ++r) std::fprintf(stderr, "%2d|%s|\n", r, rowText(screenModel(driver.run), r).c_str());
    std::abort();
}

void check(bool condition, const char* what)
{
    if (!condition) fail(what);
}

void force(std::string_view chars)
{
    for (char c : chars) driver.forced.push_back(charKey(static_cast<uint8_t>(c)));
}

std::string cells(int row, int from, int to)
{
    return rowText(screenModel(driver.run), row).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

bool editorShown()
{
    const ScreenModel& m = screenModel(driver.run);
    return cellAt(m, 1, 1).ch == 0xDA && cellAt(m, 17, 1).ch == 0xC3 && cellAt(m, 24, 80).ch == 0xD9;
}

bool formShown() { return cells(3, 20, 36) == "    To element:  "; }

bool isBreakKey(Key key) { return key == charKey(3) || key.kind == Key::ctrlBreak; }

// From the end of the setup the message file stays open until the exit
// question is answered, which reads no key after it. A read with the file
// closed before that follows a break, or else a fatal report: a fault here,
// as nothing in the scratch directory refuses the file. The break drops one
// read of type-ahead before it closes the file.
void checkNoFatalReport()
{
    if (!driver.inMenu || driver.fileClosed || messageFileOpen(driver.run)) return;
    driver.fileClosed = true;
    check(isBreakKey(driver.lastKeys[0]) || isBreakKey(driver.lastKeys[1]), "fatal report");
}

// The setup's file-name question has just been asked: its answer starts at
// row 8, column 39, right after the question, and nothing is typed yet.
bool atFileNameQuestion()
{
    const ScreenModel& m = screenModel(driver.run);
    return driver.inSetup && m.entryCursor != EntryCursor::none && m.row == 8 && m.col == 39 &&
           cells(8, 16, 38) == "name of message file:  " && cells(8, 39, 80) == std::string(42, ' ');
}

bool holdsControlCode(std::string_view text)
{
    for (char c : text)
        if (isControlCode(static_cast<uint8_t>(c))) return true;
    return false;
}

void checkNothingTypedHoldsControlCodes(const Workspace& ws)
{
    for (int n = 1; n <= textLineCount; ++n) check(!holdsControlCode(ws.text[n]), "control code in the text");
    for (int i = 1; i <= headerFieldCount; ++i) check(!holdsControlCode(ws.header[i]), "control code in a field");
    for (const std::string* answer : {&ws.profile.callSign, &ws.profile.placeOfOrigin, &ws.profile.messageFileName})
        check(!holdsControlCode(*answer), "control code in a setup answer");
}

// A relay field is only ever set to a value its rule takes, within its limit
// and its one trailing blank.
void checkRelayEntries(const RelayState& relay)
{
    for (int f = 1; f <= relayFieldCount; ++f) {
        const std::string& value = relay.fields[static_cast<std::size_t>(f)];
        check(!holdsControlCode(value), "control code in a relay field");
        check(value.size() <= static_cast<std::size_t>(relayTypedLimits[f]) + 1, "relay field limit");
        check(isRelayFieldValue(static_cast<RelayField>(f), trimmed(value)), "relay field rule");
    }
}

void checkInvariants(bool wait)
{
    const Workspace& ws = driver.ws;
    const ScreenModel& m = screenModel(driver.run);
    for (int n = 1; n <= textLineCount; ++n) check(ws.text[n].size() == textLineLength, "text line length");
    check(m.row >= 1 && m.row <= screenRows && m.col >= 1 && m.col <= pendingCol, "model cursor");
    for (const auto& row : m.cells)
        for (const Cell& cell : row) check(cell.attr == 0x07 || cell.attr == 0x70, "cell attribute");
    if (wait && editorShown()) {
        check(ws.cursorRow >= 2 && ws.cursorRow <= 16 && ws.cursorCol >= 2 && ws.cursorCol <= 79, "editor cursor");
        check(m.row == ws.cursorRow && m.col == ws.cursorCol, "editor cursor on screen");
    }
    if (!formShown()) {
        check(ws.header[toState].size() <= 3 && ws.header[toZip].size() <= 6, "address limits");
        check(ws.header[msgPriority].size() <= 7 && ws.header[handlingInst].size() <= 13, "header limits");
    }
    for (const std::string* answer : {&ws.profile.callSign, &ws.profile.placeOfOrigin})
        check(answer->size() <= 256, "entry line length");
    checkNothingTypedHoldsControlCodes(ws);
    checkRelayEntries(ws.relay);
    checkNoFatalReport();
}

// The next key of the input; false at a pause or at its end.
bool nextInputKey(Key& key)
{
    if (driver.at >= driver.input.size()) return false;
    uint8_t byte = static_cast<uint8_t>(driver.input[driver.at]);
    if (byte == pauseByte) return false;
    ++driver.at;
    if (byte == literalByte && driver.at < driver.input.size()) {
        key = charKey(static_cast<uint8_t>(driver.input[driver.at++]));
    } else if (byte >= firstExtendedByte) {
        key = extendedKeys[byte - firstExtendedByte];
    } else {
        // A name typed during the setup stays in the scratch directory.
        if (driver.inSetup && byte == '/') byte = '_';
        key = charKey(byte);
    }
    return true;
}

bool deliverKey(std::deque<Key>& keys, bool wait);

// One key per read, as if typed at the speed the program reads; keys up to
// a pause count as typed ahead. Out of keys the terminal is gone.
InputStatus readKeys(std::deque<Key>& keys, bool wait)
{
    const std::size_t before = keys.size();
    bool more = deliverKey(keys, wait);
    if (keys.size() > before) {
        driver.lastKeys[1] = driver.lastKeys[0];
        driver.lastKeys[0] = keys.back();
    }
    return more ? inputOpen : inputGone;
}

bool deliverKey(std::deque<Key>& keys, bool wait)
{
    checkInvariants(wait);
    if (driver.forced.empty() && atFileNameQuestion()) force(std::string(fileName) + "\r");
    if (!driver.forced.empty()) {
        keys.push_back(driver.forced.front());
        driver.forced.pop_front();
        return true;
    }
    Key key;
    if (nextInputKey(key)) {
        keys.push_back(key);
        return true;
    }
    if (!wait) return true;
    if (driver.at >= driver.input.size()) return false;
    ++driver.at;  // the pause is over
    if (!nextInputKey(key)) return driver.at < driver.input.size();
    keys.push_back(key);
    return true;
}

std::vector<std::string> fileLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
        check(!holdsControlCode(lines.back()), "control code in the file");
    }
    check(start == bytes.size(), "file ends with a line end");
    return lines;
}

// The file is message records ("ST " to "/EX") and a last log-off line.
int countRecords(const std::vector<std::string>& lines)
{
    int records = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "B") {
            check(i + 1 == lines.size(), "log-off line last");
            continue;
        }
        check(lines[i].starts_with("ST "), "record start");
        while (i < lines.size() && lines[i] != "/EX") ++i;
        check(i < lines.size(), "record end");
        ++records;
    }
    return records;
}

void checkMessageFile()
{
    if (!driver.inMenu) return;
    std::ifstream in{driver.ws.profile.messageFileName, std::ios::binary};
    check(static_cast<bool>(in), "message file exists");
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    int saves = static_cast<int>(driver.ws.profile.messageNumber - driver.firstNumber);
    check(countRecords(fileLines(bytes)) == saves, "every save in the file");
    // The save refuses what the check calls an error, so nothing saved is
    // held back by the sender.
    const MessageFileView file = readMessageFile(std::string_view(bytes));
    const std::vector<Finding> findings = checkMessageFile(file);
    for (std::size_t record = 0; record < file.records.size(); ++record)
        check(!recordHasError(findings, record), "a saved message the check calls wrong");
}

// The screens in the program's order, each phase noted for the checks;
// returns once the end is decided, as the program's screens do.
void runProgram()
{
    Run& run = driver.run;
    showTitleScreen(run);
    const bool relay = driver.ws.relay.active;
    if (!relay && !confirmDateTime(run)) endRun(run, ExitStatus::success);
    if (runEnding(run)) return;
    driver.inSetup = true;
    if (relay)
        runRelaySetup(run, driver.ws);
    else
        runOperatorSetup(run, driver.ws);
    driver.inSetup = false;
    if (runEnding(run)) return;
    driver.inMenu = true;
    driver.firstNumber = driver.ws.profile.messageNumber;
    runMainMenu(run, driver.ws);
}

void startRun(std::string_view input, bool answerSetup, bool relay)
{
    driver = DriverState{};
    driver.ws = makeWorkspace();
    driver.ws.relay.active = relay;
    driver.input = input;
    if (answerSetup && relay) force("x" + std::string(fileName) + "\r");
    if (answerSetup && !relay) force("xxN0CALL\r7\r" + std::string(fileName) + "\rN\rANYTOWN OH\r");
    for (const auto& entry : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(entry.path());
    useRecordingSound(driver.run.sound);
    installConsoleIo(driver.run, ConsoleIo{
        readKeys,
        [](ScreenModel&) {},
        [] {},
        [] { return std::timespec{1700000000, 250000000}; },
    });
}

// Each run works in a scratch directory, entered for the run only, so that
// libFuzzer's own relative paths keep their meaning.
char scratchDir[] = "/tmp/tarvo-fuzz-XXXXXX";
int homeDir = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    homeDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (homeDir < 0 || !mkdtemp(scratchDir)) std::abort();
    std::atexit([] { std::filesystem::remove_all(scratchDir); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    if (chdir(scratchDir) != 0) std::abort();
    startRun(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), data[0] % 2 == 0, data[0] % 4 >= 2);
    runProgram();
    // What the end does before the process exits: the file is written and closed.
    closeChannelQuietly(driver.run.channel);
    const ExitStatus status = driver.run.end.status;
    check(status == ExitStatus::success || status == ExitStatus::failure || status == ExitStatus::interrupted,
          "exit status");
    checkMessageFile();
    if (fchdir(homeDir) != 0) std::abort();
    return 0;
}
