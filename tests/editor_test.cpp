// The text editor driven by scripted keys: its screen, commands, cursor
// movement and typing.
#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"
#include "editor/editor.h"

namespace {

constexpr char ctrlA = 1, ctrlQ = 17, ctrlL = 12, ctrlE = 5, ctrlR = 18, ctrlD = 4;

std::string repeated(int n, uint8_t ch) { return std::string(n, static_cast<char>(ch)); }
std::string key(char ch) { return std::string(1, ch); }

class EditorTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    Workspace ws = makeWorkspace();

    void press(uint8_t scanCode, int times = 1) { pressOn(con, scanCode, times); }
    static void pressOn(ScriptedConsole& console, uint8_t scanCode, int times)
    {
        for (int i = 0; i < times; ++i) console.press(extKey(scanCode));
    }
    // Runs the editor on the console's run over the keys given so far,
    // then Ctrl-Q.
    void runEditor(ScriptedConsole& console)
    {
        console.type(key(ctrlQ));
        runTextEditor(console.run, ws);
    }
    void runEditor() { runEditor(con); }
    // Every text line filled with its own letter: line 1 'a', line 2 'b', ...
    void fillText()
    {
        for (int n = 1; n <= textLineCount; ++n) setTextLine(ws, n, repeated(textLineLength, 'a' + n - 1));
    }
    static std::string status(ScriptedConsole& console)
    {
        return console.cells(19, 65, 75) + "|" + console.cells(20, 65, 75);
    }
    // The status cells for text column and row, each written with its trailing blank.
    static std::string statusText(int col, int row)
    {
        auto field = [](std::string label, int value) {
            std::string s = label + numberText(static_cast<float>(value)) + " ";
            return s + std::string(11 - s.size(), ' ');
        };
        return field("Col = ", col) + "|" + field("Row = ", row);
    }
    static std::string shownLine(ScriptedConsole& console, int n) { return console.cells(n + 1, 2, 79); }
};

TEST_F(EditorTest, DrawsTheBoxLegendAndInitialStatus)
{
    runEditor();
    auto row = [this](int r) { return con.row(r); };
    EXPECT_EQ(row(2), "\xB3" + repeated(78, ' ') + "\xB3");
    EXPECT_EQ(row(16), row(2));
    EXPECT_EQ(row(17), "\xC3" + repeated(78, 0xC4) + "\xB4");
    EXPECT_EQ(row(18), "\xB3" + repeated(48, ' ') + "CTRL/A - ARL texts" + repeated(12, ' ') + "\xB3");
    EXPECT_EQ(row(24), "\xC0" + repeated(78, 0xC4) + "\xD9");
    EXPECT_EQ(row(25), repeated(80, ' '));
    EXPECT_EQ(row(1), "\xDA" + repeated(78, 0xC4) + "\xBF");  // empty title

    EXPECT_EQ(row(19), "\xB3   Bell - rings at column 74" + repeated(35, ' ') + "Col =  1" + repeated(7, ' ') + "\xB3");
    EXPECT_EQ(row(20), "\xB3   Backspace - not destructive" + repeated(33, ' ') + "Row = 1" + repeated(8, ' ') + "\xB3");
    EXPECT_EQ(row(21), "\xB3   C/R - next line" + repeated(30, ' ') + "CTRL/L - erase current line" + repeated(3, ' ') + "\xB3");
    EXPECT_EQ(row(22), "\xB3   CTRL/D - erase to end line" + repeated(19, ' ') + "CTRL/Q - quit (menu)" + repeated(10, ' ') + "\xB3");
    EXPECT_EQ(row(23), "\xB3   CTRL/E - erase message" + repeated(23, ' ') + "CTRL/R - erase to end message" + " \xB3");

    EXPECT_EQ(cellAt(screenModel(run), 19, 65).attr, 0x07);
    EXPECT_TRUE(screenModel(run).cursorVisible);
}

TEST_F(EditorTest, TitleIsCentredInReverseColoursAndCutToFitBetweenTheCorners)
{
    struct Case {
        int length;
        int column;  // where the title starts
        int shown;   // how many of its characters are shown
    };
    // 9 -> 35.5 and 11 -> 34.5 go to the even neighbour; 78 would start on
    // the corner, longer titles are cut to the 78 columns between corners.
    for (Case c : {Case{9, 36, 9}, Case{11, 34, 11}, Case{10, 35, 10}, Case{12, 34, 12}, Case{77, 2, 77},
                   Case{78, 2, 78}, Case{200, 2, 78}}) {
        ScriptedConsole fresh;
        ws = makeWorkspace();
        std::string title;
        for (int i = 0; i < c.length; ++i) title += static_cast<char>('A' + i % 26);
        ws.profile.editorTitle = title;
        runEditor(fresh);

        const ScreenModel& m = screenModel(fresh.run);
        EXPECT_EQ(fresh.cells(1, c.column, c.column + c.shown - 1), title.substr(0, c.shown)) << c.length;
        EXPECT_EQ(cellAt(m, 1, c.column).attr, 0x70) << c.length;
        EXPECT_EQ(cellAt(m, 1, c.column - 1).ch, c.column == 2 ? 0xDA : 0xC4) << c.length;
        EXPECT_EQ(cellAt(m, 1, c.column - 1).attr, 0x07) << c.length;
        EXPECT_EQ(cellAt(m, 1, c.column + c.shown).ch, c.column + c.shown == 80 ? 0xBF : 0xC4) << c.length;
        EXPECT_EQ(fresh.row(2), "\xB3" + repeated(78, ' ') + "\xB3") << c.length;
    }
}

TEST_F(EditorTest, StatusFollowsTheCursorAndWipesLongerValues)
{
    con.type("abcdefghijkl");  // column 13
    press(scan::down, 11);      // line 12
    runEditor();
    EXPECT_EQ(status(con), statusText(13, 12));

    ScriptedConsole again;
    again.type("abcdefghijkl");
    pressOn(again, scan::down, 11);
    again.enter();  // column 1 wipes the 3 of 13
    runEditor(again);
    EXPECT_EQ(status(again), statusText(1, 13));
}

TEST_F(EditorTest, EraseCommandsBlankTextAndScreenAndLeaveTheStatus)
{
    struct Case {
        const char* name;
        int downs;   // down arrows from line 1 (14 reaches line 15)
        int rights;  // right arrows from column 2
        char command;
        int firstBlankLine, lastBlankLine;  // whole lines blanked
        int partLine, partFrom;             // line blanked from text position partFrom on (0: none)
        int row, col;                       // cursor afterwards
    };
    const Case cases[] = {
        {"Ctrl-L line 1", 0, 5, ctrlL, 1, 1, 0, 0, 2, 2},
        {"Ctrl-L line 15", 14, 5, ctrlL, 15, 15, 0, 0, 16, 2},
        {"Ctrl-D column 2", 3, 0, ctrlD, 4, 4, 0, 0, 5, 2},
        {"Ctrl-D column 79", 3, 77, ctrlD, 0, -1, 4, 78, 5, 79},
        {"Ctrl-R line 15", 14, 10, ctrlR, 0, -1, 15, 11, 16, 12},
        {"Ctrl-R line 1 column 2", 0, 0, ctrlR, 1, 15, 0, 0, 2, 2},
        {"Ctrl-R line 14", 13, 2, ctrlR, 15, 15, 14, 3, 15, 4},
        {"Ctrl-E", 7, 9, ctrlE, 1, 15, 0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        ScriptedConsole fresh;
        ws = makeWorkspace();
        fillText();
        Workspace original = ws;
        pressOn(fresh, scan::down, c.downs);
        pressOn(fresh, scan::right, c.rights);
        fresh.type(std::string{c.command});
        runEditor(fresh);

        for (int n = 1; n <= textLineCount; ++n) {
            std::string expected = original.text[n];
            if (n >= c.firstBlankLine && n <= c.lastBlankLine) expected = repeated(78, ' ');
            if (n == c.partLine) expected.replace(c.partFrom - 1, std::string::npos, 79 - c.partFrom, ' ');
            EXPECT_EQ(ws.text[n], expected) << c.name << " line " << n;
            EXPECT_EQ(shownLine(fresh, n), expected) << c.name << " line " << n;
        }
        EXPECT_EQ(ws.cursorRow, c.row) << c.name;
        EXPECT_EQ(ws.cursorCol, c.col) << c.name;
        // The status still shows the position from before the command (the
        // legend's own text when no key moved the cursor first).
        std::string before = c.downs + c.rights == 0 ? "Col =  1   |Row = 1    " : statusText(c.rights + 1, c.downs + 1);
        EXPECT_EQ(status(fresh), before) << c.name;
    }
}

TEST_F(EditorTest, BellRingsWhenTypingReachesColumn76)
{
    con.type(repeated(73, 'x'));
    runEditor();
    EXPECT_EQ(consoleStats(run).bells, 0);

    ScriptedConsole again;
    again.type(repeated(78, 'y'));
    runEditor(again);
    EXPECT_EQ(consoleStats(again.run).bells, 1);
    EXPECT_EQ(ws.text[1], repeated(78, 'y'));
    EXPECT_EQ(again.row(2), "\xB3" + repeated(78, 'y') + "\xB3");
}

TEST_F(EditorTest, TypingAtTheLastPositionOverwritesItAgain)
{
    press(scan::right, 77);  // column 79, text position 78
    con.type("XY");
    runEditor();
    EXPECT_EQ(ws.text[1], repeated(77, ' ') + "Y");
    EXPECT_EQ(con.cells(2, 78, 80), " Y\xB3");
    EXPECT_EQ(ws.cursorCol, 79);
    EXPECT_EQ(status(con), "Col =  78  |Row =  1   ");
}

TEST_F(EditorTest, ArrowsEnterAndBackspaceMoveWrapAndSoundAtTheEdges)
{
    struct Case {
        const char* name;
        int row, col;
        Key key;
        int wantRow, wantCol;
        int tones;
    };
    const Key cr = charKey(13), bs = charKey(8);
    const Case cases[] = {
        {"left inside a line", 5, 10, extKey(scan::left), 5, 9, 0},
        {"left at start of line 1", 2, 2, extKey(scan::left), 2, 2, 1},
        {"left at start of line 2", 3, 2, extKey(scan::left), 2, 78, 0},
        {"left at start of line 15", 16, 2, extKey(scan::left), 15, 78, 0},
        {"right from 77", 4, 77, extKey(scan::right), 4, 78, 0},
        {"right from 78", 4, 78, extKey(scan::right), 4, 79, 0},
        {"right from 79", 4, 79, extKey(scan::right), 5, 2, 0},
        {"right from 79 on line 15", 16, 79, extKey(scan::right), 2, 2, 0},
        {"up inside", 7, 30, extKey(scan::up), 6, 30, 0},
        {"up on line 1", 2, 30, extKey(scan::up), 16, 30, 1},
        {"down inside", 7, 30, extKey(scan::down), 8, 30, 0},
        {"down on line 15", 16, 30, extKey(scan::down), 2, 2, 0},
        {"other extended key", 7, 30, extKey(scan::home), 7, 30, 0},
        {"enter", 7, 30, cr, 8, 2, 0},
        {"enter on line 15", 16, 30, cr, 2, 2, 0},
        {"backspace", 7, 4, bs, 7, 3, 0},
        {"backspace at column 2", 7, 2, bs, 7, 2, 1},
    };
    for (const Case& c : cases) {
        ScriptedConsole fresh;
        ws = makeWorkspace();
        fillText();
        Workspace original = ws;
        ws.cursorRow = c.row;
        ws.cursorCol = c.col;
        if (c.key.kind == Key::extended) {
            ws.lastKey = std::string(1, static_cast<char>(c.key.code));
            handleExtendedKey(fresh.run, ws);
        } else {
            ws.lastKey = std::string(1, static_cast<char>(c.key.code));
            handlePlainKey(fresh.run, ws);
        }
        EXPECT_EQ(ws.cursorRow, c.wantRow) << c.name;
        EXPECT_EQ(ws.cursorCol, c.wantCol) << c.name;
        EXPECT_EQ(consoleStats(fresh.run).errorTones, c.tones) << c.name;
        EXPECT_EQ(ws.text, original.text) << c.name;
    }
}

TEST_F(EditorTest, ExtendedKeyIsNoCommandEvenWithACommandsCode)
{
    // Alt-W has scan code 17, the code of Ctrl-Q; Alt-T has 20, Alt-R 19.
    press(17);
    press(scan::right);
    con.type("z");
    runEditor();
    EXPECT_EQ(ws.text[1].substr(0, 3), " z ");
    EXPECT_EQ(ws.cursorCol, 4);
}

TEST_F(EditorTest, ReentryShowsEarlierTextWithTheCursorOnLine1Column1)
{
    con.type("first");
    press(scan::down, 6);
    con.type("seventh");
    runEditor();

    ScriptedConsole again;
    runEditor(again);
    EXPECT_EQ(shownLine(again, 1), "first" + repeated(73, ' '));
    EXPECT_EQ(shownLine(again, 7), "     seventh" + repeated(66, ' '));
    EXPECT_EQ(ws.cursorRow, 2);
    EXPECT_EQ(ws.cursorCol, 2);
    EXPECT_EQ(status(again), "Col =  1   |Row = 1    ");
    EXPECT_EQ(screenModel(again.run).row, 2);
    EXPECT_EQ(screenModel(again.run).col, 2);
}

// Every control code that is no command, 127 included (a terminal can send
// it as the glyph U+2302): each sounds the error tone, and neither the text,
// the screen nor the cursor changes.
TEST_F(EditorTest, ControlCharactersThatAreNoCommandsAreRefused)
{
    const std::string commands = {ctrlA, ctrlQ, ctrlL, ctrlE, ctrlR, ctrlD, 8, 13};
    std::string refused;
    for (int c = 0; c < 32; ++c)
        if (commands.find(static_cast<char>(c)) == std::string::npos) refused += static_cast<char>(c);
    refused += '\x7f';
    con.type("AB");
    press(scan::left);
    con.type(refused);
    con.type("C");
    runEditor();
    EXPECT_EQ(ws.text[1], "AC" + repeated(76, ' '));
    EXPECT_EQ(shownLine(con, 1), ws.text[1]);
    EXPECT_EQ(ws.cursorCol, 4);
    EXPECT_EQ(consoleStats(run).errorTones, static_cast<int>(refused.size()));
    EXPECT_EQ(consoleStats(run).bells, 0);
    EXPECT_EQ(con.row(1), "\xDA" + repeated(78, 0xC4) + "\xBF");
}

// Ctrl-A shows the ARL list; the arrows move through it (from the first
// text up to the last), carriage return types the text's ARL and number
// at the cursor and the editor comes back as it was. ESC types nothing,
// and a line without room for the words refuses them.
TEST_F(EditorTest, CtrlAChoosesAnArlTextAndTypesItAtTheCursor)
{
    con.type("HI ");
    con.type(key(ctrlA));
    press(scan::down, 27);  // ONE .. TWENTY SIX, FORTY SIX, FORTY SEVEN
    con.type("\r");
    con.type(key(ctrlA));
    press(scan::up);  // from ONE to the last text of the list
    con.type("\x1b");
    con.type("X");
    runEditor();
    EXPECT_EQ(ws.text[1], "HI ARL FORTY SEVEN X" + repeated(58, ' '));
    EXPECT_EQ(shownLine(con, 1), ws.text[1]);
    EXPECT_EQ(con.row(17), "\xC3" + repeated(78, 0xC4) + "\xB4");
    EXPECT_EQ(consoleStats(run).errorTones, 0);

    ws = makeWorkspace();
    consoleStats(run) = {};
    con.type(repeated(70, 'Y'));
    con.type(key(ctrlA));
    con.type("\r");  // ARL ONE: 7 characters, 8 columns left
    con.type(key(ctrlA));
    con.type("\r");  // no room left
    runEditor();
    EXPECT_EQ(ws.text[1], repeated(70, 'Y') + "ARL ONE ");
    EXPECT_EQ(consoleStats(run).errorTones, 1);
}

// RENÉ SAMPLÍ as typed: the letters with a mark go in as their plain
// letters (Í comes from the terminal as I already); ½ and ß are refused.
TEST_F(EditorTest, LettersWithAMarkAreTypedPlainAndOtherGlyphsRefused)
{
    con.type("REN\x90 SAMPLI \xab\xe1X");
    runEditor();
    EXPECT_EQ(ws.text[1], "RENE SAMPLI X" + repeated(65, ' '));
    EXPECT_EQ(consoleStats(run).errorTones, 2);
}

}  // namespace
