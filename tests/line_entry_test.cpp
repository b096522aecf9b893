// The line editor of prompted entry, the redraw of the line on the screen,
// the retry of lines that do not convert, and the break.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "console/fatal.h"
#include "console/line_entry.h"
#include "console_fixture.h"
#include "end_fixture.h"

namespace {

using Keys = std::vector<Key>;

// The cast keeps bytes above 127, such as the "\xdb\xff" of the editing table, at codes 128 to
// 255. Where char is signed, a direct conversion would turn them negative.
Keys chars(std::string_view s)
{
    Keys keys;
    for (char c : s) keys.push_back(charKey(static_cast<uint8_t>(c)));
    return keys;
}

// Chains are read from left to right, so the leftmost operand has to be a Keys already. There is
// no overload for a single Key on the left, which is why some cases start with Keys{backspace} or
// Keys{ins, ...}. Taking a by value leaves the caller's list unchanged.
Keys operator+(Keys a, const Keys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Keys operator+(Keys a, Key b)
{
    a.push_back(b);
    return a;
}

// The count must not be negative: the cast would turn -1 into the largest size_t.
Keys repeat(Key key, int n) { return Keys(static_cast<std::size_t>(n), key); }

const Key enterKey = charKey('\r');
const Key home = extKey(scan::home);
const Key end = extKey(scan::end);
const Key left = extKey(scan::left);
const Key right = extKey(scan::right);
const Key ins = extKey(scan::ins);
const Key del = extKey(scan::del);
// Backspace arrives as the character code 8, while Del is an extended key with a scan code.
// Character 127 is neither of them and is among the refused keys further down.
const Key backspace = charKey(8);

std::string blanks(std::size_t n) { return std::string(n, ' '); }

class LineEntryTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    void SetUp() override { clearScreen(run); }
    void feed(const Keys& keys)
    {
        for (Key k : keys) con.press(k);
    }
    // A line that fails to convert shows up as "<redo>" (the retry's line)
    // instead of ending the run when the script runs out.
    std::string enterLine(const Keys& keys)
    {
        feed(keys + enterKey + chars("<redo>") + enterKey);
        std::string line = promptLine(run);
        con.script.clear();
        return line;
    }
    int row() { return screenModel(run).row; }
    int col() { return screenModel(run).col; }
};

// The keys come without the final carriage return, which enterLine adds. The name serves only to
// tell the cases apart when one fails.
struct EditCase {
    const char* name;
    Keys keys;
    std::string line;
};

TEST_F(LineEntryTest, EditingKeys)
{
    const std::vector<EditCase> cases = {
        {"typing", chars("ABC"), "ABC"},
        {"overwrite", chars("ABC") + home + chars("X"), "XBC"},
        {"Ins inserts", chars("ABC") + home + ins + chars("XY"), "XYABC"},
        {"Ctrl-R inserts", chars("ABC") + home + charKey(18) + chars("X"), "XABC"},
        {"Ins twice overwrites", chars("ABC") + home + ins + ins + chars("X"), "XBC"},
        {"backspace", chars("ABC") + backspace, "AB"},
        {"backspace inside", chars("ABC") + left + backspace, "AC"},
        {"backspace at position 0", chars("ABC") + home + backspace, "BC"},
        {"backspace on empty line", Keys{backspace} + chars("A"), "A"},
        {"Del", chars("ABC") + home + del, "BC"},
        {"Del at the end", chars("ABC") + del, "ABC"},
        {"left at position 0", chars("AB") + home + left + chars("X"), "XB"},
        {"Ctrl-] and Ctrl-\\", chars("ABC") + charKey(29) + charKey(29) + charKey(28) + chars("X"), "ABX"},
        {"right at the end types a blank", chars("AB") + right + chars("C"), "AB C"},
        {"Ctrl-\\ at the end types a blank", chars("AB") + charKey(28) + chars("C"), "AB C"},
        {"Ctrl-K and Ctrl-N", chars("ABC") + charKey(11) + chars("x") + charKey(14) + chars("D"), "xBCD"},
        {"End", chars("ABC") + home + end + chars("D"), "ABCD"},
        {"word left", chars("one two  three") + extKey(scan::ctrlLeft) + chars("X"), "one two  Xhree"},
        {"word left twice", chars("one two  three") + charKey(2) + charKey(2) + chars("X"), "one Xwo  three"},
        {"word left to 0", chars("  ab") + charKey(2) + charKey(2) + chars("x"), "x ab"},
        {"word right", chars("one; two") + home + extKey(scan::ctrlRight) + chars("X"), "one; Xwo"},
        {"word right to the end", chars("one") + home + charKey(6) + charKey(6) + chars("!"), "one!"},
        {"Ctrl-End", chars("ABCDEF") + home + right + right + extKey(scan::ctrlEnd), "AB"},
        {"Ctrl-E", chars("ABCDEF") + left + left + charKey(5) + chars("x"), "ABCDx"},
        {"Escape", chars("ABC") + charKey(27) + chars("D"), "D"},
        {"Ctrl-U", chars("ABC") + left + charKey(21) + chars("D"), "D"},
        {"Tab from 2", chars("AB") + charKey(9) + chars("X"), "AB      X"},
        {"Tab from 3", chars("ABC") + charKey(9) + chars("X"), "ABC     X"},
        {"Tab from 8", chars("ABCDEFGH") + charKey(9) + chars("X"), "ABCDEFGH        X"},
        {"Tab overwrites", chars("ABCDEFGHIJ") + home + right + charKey(9) + chars("X"), "A       XJ"},
        {"Tab inserts", chars("AB") + home + right + ins + charKey(9), "A       B"},
        {"high codes are typed", chars("\xdb\xff"), "\xdb\xff"},
    };
    for (const EditCase& c : cases) {
        clearScreen(run);
        EXPECT_EQ(enterLine(c.keys), c.line) << c.name;
    }
    EXPECT_EQ(consoleStats(run).bells, 0);
}

// A line that starts holding the last run's answer: Enter first keeps it,
// a character first replaces it, an editing key first edits it; a retry
// starts empty.
TEST_F(LineEntryTest, AKeptAnswerIsKeptReplacedOrEdited)
{
    const std::vector<EditCase> cases = {
        {"Enter keeps it", Keys{}, "ANYTOWN OH"},
        {"a character replaces it", chars("X"), "X"},
        {"a blank replaces it", chars(" Y"), "Y"},
        {"backspace edits it", Keys{backspace, backspace}, "ANYTOWN"},
        {"Home then a character overwrites", Keys{home} + chars("B"), "BNYTOWN OH"},
        {"left then a character overwrites", Keys{left, left} + chars("IN"), "ANYTOWN IN"},
        {"Escape clears it", Keys{charKey(27)} + chars("Z"), "Z"},
    };
    for (const EditCase& c : cases) {
        clearScreen(run);
        feed(c.keys + enterKey);
        EXPECT_EQ(promptLine(run, "ANYTOWN OH"), c.line) << c.name;
    }
    // The quoted form of a value with a comma gives the value back.
    clearScreen(run);
    feed(Keys{enterKey});
    EXPECT_EQ(promptLine(run, keptEntryText("ANYTOWN, OH")), "ANYTOWN, OH");
    // A kept number that no longer converts is asked again with an empty line.
    clearScreen(run);
    feed(Keys{enterKey} + chars("8") + enterKey);
    EXPECT_EQ(promptNumber(run, "7x"), 8.0f);
}

// Which keys leave insert mode: after each, "X" is typed at position 0 of
// "ABC"; "XABC" shows insert mode kept, "XBC" shows it switched off.
TEST_F(LineEntryTest, InsertModeIsSwitchedOffByMovesAndErasesOnly)
{
    const std::vector<EditCase> cases = {
        {"Ctrl-J", Keys{ins, charKey(10)}, "XBC"},
        {"Home", Keys{ins, home}, "XBC"},
        {"Ctrl-K", Keys{ins, charKey(11)}, "XBC"},
        {"left", Keys{ins, left}, "XBC"},
        {"word left", Keys{ins, charKey(2)}, "XBC"},
        {"F1", Keys{ins, extKey(scan::f1)}, "XABC"},
        {"F12", Keys{ins, extKey(scan::f12)}, "XABC"},
        {"Ctrl-T twice", Keys{ins, charKey(20), charKey(20)}, "XABC"},
        {"a refused key", Keys{ins, extKey(scan::up)}, "XABC"},
    };
    for (const EditCase& c : cases) {
        clearScreen(run);
        EXPECT_EQ(enterLine(chars("ABC") + home + c.keys + chars("X")), c.line) << c.name;
    }
    // Del and Backspace keep it too.
    EXPECT_EQ(enterLine(chars("ABC") + home + ins + del + chars("X")), "XBC");
    EXPECT_EQ(enterLine(chars("ABC") + left + ins + backspace + chars("X")), "AXC");
}

TEST_F(LineEntryTest, OtherKeysBeepAndChangeNothing)
{
    const Keys refused = {
        charKey(0), charKey(7), charKey(12), charKey(30), charKey(31),
        // Control codes that are no editing keys are never typed: an answer
        // ends up in the message file, where the board would act on them.
        charKey(1), charKey(4), charKey(15), charKey(16), charKey(17), charKey(19),
        charKey(22), charKey(23), charKey(24), charKey(25), charKey(26), charKey(127),
        extKey(scan::up), extKey(scan::down), extKey(scan::pgUp), extKey(scan::pgDn),
        extKey(scan::ctrlHome), extKey(scan::ctrlPgUp), extKey(scan::ctrlPgDn),
        extKey(scan::shiftTab), extKey(scan::ctrlPrtSc), extKey(16) /* Alt-Q */, extKey(84) /* Shift-F1 */,
    };
    EXPECT_EQ(enterLine(chars("AB") + refused + chars("C")), "ABC");
    EXPECT_EQ(consoleStats(run).bells, static_cast<int>(refused.size()));
    EXPECT_EQ(con.cells(1, 1, 4), "ABC ");
}

TEST_F(LineEntryTest, LineIsHeldTo255Characters)
{
    const std::string full(255, 'a');
    // Typing a 256th character, right at the end and Tab beep; a character
    // that replaces one does not lengthen the line and is taken.
    EXPECT_EQ(enterLine(chars(full) + end + chars("b") + right + charKey(9)), full);
    EXPECT_EQ(consoleStats(run).bells, 3);
    EXPECT_EQ(enterLine(chars(full) + home + chars("z")), "z" + full.substr(1));
    EXPECT_EQ(enterLine(chars(full) + home + ins + chars("z")), full);
    EXPECT_EQ(consoleStats(run).bells, 4);
}

TEST_F(LineEntryTest, TypedAheadGroupThatDoesNotFitIsRefusedWhole)
{
    const std::string start(250, 'a');
    // The fixture hands every scripted key over as typed ahead; End
    // separates the groups.
    EXPECT_EQ(enterLine(chars(start) + end + chars("bcdefgh") + end + chars("xyz")), start + "xyz");
    EXPECT_EQ(consoleStats(run).bells, 1);
}

TEST_F(LineEntryTest, LineWrapsFromTheStartCellAndBlanksWhatWasRemoved)
{
    moveCursor(run, 3, 75);
    const std::string text = "0123456789ABCDEFGHIJ";
    EXPECT_EQ(enterLine(chars(text) + home + del + del + end + backspace), "23456789ABCDEFGHI");
    EXPECT_EQ(con.cells(3, 75, 80), "234567");
    EXPECT_EQ(con.cells(4, 1, 14), "89ABCDEFGHI   ");
    EXPECT_EQ(row(), 5);
    EXPECT_EQ(col(), 1);
}

TEST_F(LineEntryTest, LinePassingRow24ScrollsAndKeepsItsStart)
{
    moveCursor(run, 23, 1);
    writeText(run, "MARK");
    moveCursor(run, 24, 71);
    const std::string text(30, 'x');
    // Home and Del redraw the line after the scroll: from its moved start.
    feed(chars(text) + home + del + chars("S") + enterKey);
    EXPECT_EQ(promptLine(run), "S" + text.substr(2));
    EXPECT_EQ(con.cells(22, 1, 4), "MARK");
    EXPECT_EQ(con.cells(23, 71, 80), "S" + text.substr(0, 9));
    EXPECT_EQ(con.row(24), text.substr(0, 19) + blanks(61));
    // Carriage return at position 1 (row 23) leaves the cursor on row 24.
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(screenModel(run).scrollsPending, 1);
}

TEST_F(LineEntryTest, EnterInTheMiddleOfATwoRowLineEndsBelowTheCursorRow)
{
    moveCursor(run, 5, 1);
    const std::string text(150, 'y');
    EXPECT_EQ(enterLine(chars(text) + repeat(left, 100)), text);
    EXPECT_EQ(row(), 6);
    EXPECT_EQ(col(), 1);
    writeText(run, "NEXT");
    EXPECT_EQ(con.cells(6, 1, 5), "NEXTy");
}

// A console that hands over one key per blocking read, so the screen is
// brought up to date (presented) before every key and can be inspected.
struct Snapshot {
    // Taken each time the console presents the screen, and compared with the expected positions
    // key by key.
    int row, col;
    EntryCursor cursor;
};

TEST_F(LineEntryTest, CursorStandsOnTheEditPositionInTheShapeOfTheMode)
{
    std::vector<Snapshot> shots;
    installConsoleIo(run, ConsoleIo{
        [this](std::deque<Key>& keys, bool wait) {
            if (!wait) return inputOpen;
            if (con.script.empty()) return inputGone;
            keys.push_back(con.script.front());
            con.script.pop_front();
            return inputOpen;
        },
        [&shots](ScreenModel& m) { shots.push_back({m.row, m.col, m.entryCursor}); },
        [] {},
        [this] { return con.clock; },
    });
    moveCursor(run, 7, 79, 0);
    EXPECT_EQ(enterLine(chars("AB") + ins + chars("C") + home + chars("D")), "DBC");
    const std::vector<std::tuple<int, int, EntryCursor>> expected = {
        {7, 79, EntryCursor::underline},  // before A
        {7, 80, EntryCursor::underline},  // before B
        {8, 1, EntryCursor::underline},   // before Ins: past column 80
        {8, 1, EntryCursor::halfBlock},   // before C
        {8, 2, EntryCursor::halfBlock},   // before Home
        {7, 79, EntryCursor::underline},  // before D
        {7, 80, EntryCursor::underline},  // before carriage return
    };
    ASSERT_EQ(shots.size(), expected.size());
    for (std::size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].row, std::get<0>(expected[i])) << "key " << i;
        EXPECT_EQ(shots[i].col, std::get<1>(expected[i])) << "key " << i;
        EXPECT_EQ(shots[i].cursor, std::get<2>(expected[i])) << "key " << i;
    }
    EXPECT_EQ(screenModel(run).entryCursor, EntryCursor::none);
    EXPECT_FALSE(screenModel(run).cursorVisible);
    EXPECT_EQ(row(), 8);
}

TEST_F(LineEntryTest, FailedLineIsAskedAgainBelowWithoutThePrompt)
{
    const std::string question = "Enter your call sign, in capitals please: ";
    moveCursor(run, 6, 1);
    writeText(run, question);
    ASSERT_EQ(col(), 43);
    feed(chars("N0CALL, K1ABC") + enterKey + chars("K1ABC") + enterKey);
    EXPECT_EQ(promptLine(run), "K1ABC");
    EXPECT_TRUE(screenIs(run, {
        "", "", "", "", "",
        question + "N0CALL, K1ABC",
        "",
        "Redo from start",
        "K1ABC",
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    }));
    EXPECT_EQ(row(), 10);
    EXPECT_EQ(col(), 1);
}

struct FailureRows {
    std::string line;
    std::string message;  // on the second row below the entry, or empty
};

TEST_F(LineEntryTest, NumberFailuresShowTheirMessages)
{
    const std::vector<FailureRows> cases = {
        {"1E39", "Overflow"},
        {"1.5%", "Type mismatch"},
        {"12a", ""},
    };
    for (const FailureRows& c : cases) {
        clearScreen(run);
        moveCursor(run, 6, 10);
        feed(chars(c.line) + enterKey + chars("7") + enterKey);
        EXPECT_EQ(promptNumber(run), 7.0f) << c.line;
        EXPECT_EQ(con.cells(6, 10, 9 + static_cast<int>(c.line.size())), c.line);
        EXPECT_EQ(con.row(7), blanks(80)) << c.line;
        int redoRow = 8;
        if (!c.message.empty()) {
            EXPECT_EQ(con.row(8), c.message + blanks(80 - c.message.size()));
            redoRow = 9;
        }
        EXPECT_EQ(con.cells(redoRow, 1, 16), "Redo from start ") << c.line;
        EXPECT_EQ(con.cells(redoRow + 1, 1, 2), "7 ") << c.line;
    }
}

TEST_F(LineEntryTest, EmptyLinesGiveZeroAndTheEmptyText)
{
    feed(Keys{enterKey} + chars("\"") + enterKey);
    EXPECT_EQ(promptNumber(run), 0.0f);
    EXPECT_EQ(promptLine(run), "");
    EXPECT_EQ(row(), 3);
}

TEST_F(LineEntryTest, FailuresAtTheBottomScrollTheWindow)
{
    moveCursor(run, 23, 1);
    feed(chars("x,y") + enterKey + chars("ok") + enterKey);
    EXPECT_EQ(promptLine(run), "ok");
    EXPECT_TRUE(screenIs(run, {
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
        "x,y",
        "",
        "Redo from start",
        "ok",
        "", "",
    }));
    EXPECT_EQ(row(), 24);
}

TEST_F(LineEntryTest, CtrlTSwitchesTheLegendForTheNextClear)
{
    feed(chars("A") + charKey(20) + enterKey);
    EXPECT_EQ(promptLine(run), "A");
    EXPECT_TRUE(screenModel(run).legendOn);
    EXPECT_EQ(con.row(25), blanks(80));
    clearScreen(run);
    EXPECT_EQ(con.cells(25, 1, 10), "1       2 ");
    feed(Keys{charKey(20)} + enterKey);
    EXPECT_EQ(promptLine(run), "");
    EXPECT_FALSE(screenModel(run).legendOn);
}

TEST_F(LineEntryTest, BreakWritesBreakAfterTheLineAndEndsTheRun)
{
    const std::vector<std::pair<Keys, std::string>> cases = {
        {chars("ABCDEF") + home + right + charKey(3), "R3:Name\\? ABCDEF\\*Break\\*"},
        {chars("xy") + Key{Key::ctrlBreak, 0}, "R3:Name\\? xy\\*Break\\*"},
        {Keys{charKey(3)}, "R3:Name\\? \\*Break\\*"},
    };
    for (const auto& [keys, screen] : cases) {
        ScriptedConsole console;
        clearScreen(console.run);
        moveCursor(console.run, 3, 1);
        writeText(console.run, "Name? ");
        for (Key k : keys) console.press(k);
        // Keys typed after the break, and one for the final wait.
        console.type("zzzz");
        promptLine(console.run);
        EXPECT_EQ(console.run.end.status, ExitStatus::interrupted) << screen;
        EXPECT_TRUE(holdsPattern(shownAtTheEnd(console.run), screen));
    }
}

}  // namespace
