// Field entry on one row of the header form, driven by scripted keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "form/field_entry.h"

namespace {

// Runs one field entry at a time on the City row and checks what it leaves in the header, on the
// screen and in the entry state. Each test draws the row with prepareCity, queues keys on the
// scripted console, calls readFieldEntry and compares its outcome with the stored value, the cells
// and the error tones. The workspace and the entry state carry over between calls, so a test that
// enters twice also checks what the first entry left behind.
constexpr int cityRow = toCity + 2;

class FieldEntryTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    Workspace ws = makeWorkspace();
    FieldEntryState state;

    // Puts `value` into the City field and on its row, as the form leaves it
    // just before an entry: marker written, cursor at column 37.
    void prepareCity(const std::string& value)
    {
        clearScreen(run);
        ws.header[toCity] = value;
        moveCursor(run, cityRow, 20);
        writeText(run, "          City:  ");
        writeLine(run, value);
        ws.cursorRow = toCity;
        ws.cursorCol = fieldValueColumn;
        state.oldValueWidth = static_cast<int>(value.size());
        moveCursor(run, cityRow, 36);
        writeText(run, ">");
    }

    std::string valueCells() { return con.cells(cityRow, 37, 80); }
    static std::string shown(const std::string& value) { return value + std::string(44 - value.size(), ' '); }
};

TEST_F(FieldEntryTest, ReturnAsFirstKeyKeepsTheValueAndTheRow)
{
    for (const std::string value : {"", "BOSTON "}) {
        prepareCity(value);
        con.enter();
        EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::kept);
        EXPECT_EQ(ws.header[toCity], value);
        EXPECT_EQ(valueCells(), shown(value));
        EXPECT_EQ(state.entryKeyCount, 0);
    }
}

TEST_F(FieldEntryTest, FirstKeyClearsTheOldValue)
{
    prepareCity("BOSTON ");
    con.type("A");
    con.enter();
    EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::stored);
    EXPECT_EQ(valueCells(), shown("A"));
    EXPECT_EQ(ws.cursorCol, 38);
    EXPECT_EQ(ws.header[toCity], "A ");
    EXPECT_EQ(state.entryKeyCount, 0);
    EXPECT_EQ(state.entryBuffer, "A");
}

TEST_F(FieldEntryTest, StoredValueIsTheTypedTextAndOneBlank)
{
    struct Case {
        const char* keys;
        const char* stored;
        const char* row;
    };
    const Case cases[] = {
        {"AB \r", "AB  ", "AB "},
        {"A\b\r", " ", ""},
        {"AB\bC\r", "AC ", "AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        prepareCity("BOSTON ");
        con.type(c.keys);
        EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::stored);
        EXPECT_EQ(ws.header[toCity], c.stored);
        EXPECT_EQ(valueCells(), shown(c.row));
        EXPECT_TRUE(con.script.empty());
    }
}

TEST_F(FieldEntryTest, BackspaceAtTheFirstColumnIsRefused)
{
    prepareCity("BOSTON ");
    con.press(charKey(8));
    EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::refused);
    EXPECT_EQ(consoleStats(run).errorTones, 1);
    EXPECT_EQ(ws.header[toCity], "BOSTON ");
    EXPECT_EQ(valueCells(), shown("BOSTON "));
}

TEST_F(FieldEntryTest, RefusedBackspaceLeavesAFreshEntryAndTheStoredValueShown)
{
    prepareCity("BOSTON ");
    con.type("AB\b\b\b");
    EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::refused);
    EXPECT_EQ(consoleStats(run).errorTones, 1);
    EXPECT_EQ(ws.header[toCity], "BOSTON ");
    EXPECT_EQ(valueCells(), shown("BOSTON "));
    EXPECT_EQ(state.entryKeyCount, 0);

    // The form enters the field again: return keeps the value.
    ws.cursorCol = fieldValueColumn;
    con.enter();
    EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::kept);
    EXPECT_EQ(ws.header[toCity], "BOSTON ");
    EXPECT_EQ(valueCells(), shown("BOSTON "));
}

TEST_F(FieldEntryTest, CarriedOutBackspaceShowsTheCursor)
{
    prepareCity("");
    con.type("AB\b\r");
    EXPECT_FALSE(screenModel(run).cursorVisible);
    EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::stored);
    EXPECT_TRUE(screenModel(run).cursorVisible);
}

TEST_F(FieldEntryTest, TypingStopsAtFortyThreeCharacters)
{
    const std::string typed(43, 'W');
    prepareCity("");
    con.type(typed);
    con.type("XY");
    con.enter();
    EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::stored);
    EXPECT_EQ(consoleStats(run).errorTones, 2);
    EXPECT_EQ(con.cells(cityRow, 37, 79), typed);
    EXPECT_EQ(con.cells(cityRow, 80, 80), " ");
    EXPECT_EQ(con.row(cityRow + 1), std::string(80, ' '));
    EXPECT_EQ(ws.header[toCity], typed + " ");

    // Drawn again, the stored value fills the row to column 80.
    prepareCity(ws.header[toCity]);
    EXPECT_EQ(valueCells(), typed + " ");
    EXPECT_EQ(con.row(cityRow + 1), std::string(80, ' '));
}

// A letter with a mark is stored as its plain letter (Ç, É, ñ); a glyph
// outside ASCII without one (a block, ß, the blank 0xFF) is refused with
// the error tone, so nothing above 0x7F reaches the file from the keys.
TEST_F(FieldEntryTest, LettersWithAMarkAreStoredPlainAndOtherGlyphsRefused)
{
    prepareCity("");
    con.type("\x80\xdb\x90\xa4\xe1\xff\r");
    EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::stored);
    EXPECT_EQ(ws.header[toCity], "CEn ");
    EXPECT_EQ(con.cells(cityRow, 37, 40), "CEn ");
    EXPECT_EQ(consoleStats(run).errorTones, 3);
}

// Every control code but backspace and return, 127 and the 0 that an arrow
// key gives: each sounds the error tone and changes nothing, neither the
// row nor what is stored (the board would act on it).
TEST_F(FieldEntryTest, ControlCharactersChangeNothing)
{
    std::vector<Key> refusedKeys = {charKey(127), extKey(scan::left)};
    for (int c = 0; c < 32; ++c)
        if (c != 8 && c != 13) refusedKeys.push_back(charKey(static_cast<uint8_t>(c)));
    for (Key key : refusedKeys) {
        SCOPED_TRACE(int{key.code});
        consoleStats(run) = {};
        prepareCity("BOSTON ");
        // As the first key it leaves the entry without a first key, so
        // return still keeps the old value.
        con.press(key);
        con.enter();
        EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::kept);
        EXPECT_EQ(valueCells(), shown("BOSTON "));

        ws.cursorCol = fieldValueColumn;
        con.type("A");
        con.press(key);
        con.type("B\r");
        EXPECT_EQ(readFieldEntry(run, ws, state), FieldEntryOutcome::stored);
        EXPECT_EQ(ws.header[toCity], "AB ");
        EXPECT_EQ(valueCells(), shown("AB"));
        EXPECT_EQ(consoleStats(run).errorTones, 2);
        EXPECT_EQ(consoleStats(run).bells, 0);
        EXPECT_EQ(con.cells(cityRow, 20, 36), "          City: >");
    }
}

}  // namespace
