// The header form as a whole: its screen, the field order, the length
// limits and the phone default, driven by scripted keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "form/header_form.h"

namespace {

std::string blanks(int n) { return std::string(n, ' '); }

// Writes `text` into `row` from column `col` (counted from 1).
void place(std::string& row, int col, const std::string& text) { row.replace(col - 1, text.size(), text); }

class HeaderFormTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    Workspace ws = makeWorkspace();
    // At each key read: the row that shows the marker ">" in column 36, and
    // the value columns of every row.
    std::vector<int> markerRows;
    std::vector<std::vector<std::string>> valuesAtRead;

    void SetUp() override
    {
        ConsoleIo io{
            [this](std::deque<Key>& keys, bool wait) {
                markerRows.push_back(markerRow());
                std::vector<std::string> values;
                for (int r = 1; r <= screenRows; ++r) values.push_back(con.cells(r, 37, 80));
                valuesAtRead.push_back(values);
                if (con.script.empty()) return wait ? inputGone : inputOpen;
                keys.push_back(con.script.front());
                con.script.pop_front();
                return inputOpen;
            },
            [](ScreenModel&) {},
            [] {},
            [] { return std::timespec{}; },
        };
        installConsoleIo(run, io);
    }

    int markerRow()
    {
        int found = 0;
        for (int r = 1; r <= screenRows; ++r)
            if (cellAt(screenModel(run), r, 36).ch == '>') found = found == 0 ? r : -1;
        return found;
    }

    // Carriage returns for fields 1 to `last`.
    void passFields(int last)
    {
        for (int i = 1; i <= last; ++i) con.enter();
    }

    std::string value(int field) { return con.cells(field + 2, 37, 80); }
};

TEST_F(HeaderFormTest, FirstOpeningShowsLabelsBracketAndOnlyThePhoneDefault)
{
    passFields(headerFieldCount);
    runHeaderForm(run, ws);

    const char* labels[] = {"    To element:  ", "       Address:  ", "          City:  ", "         State:  ",
                            "       Zipcode:  ", "         Phone:  ", "  Msg priority:  ", " Handling inst:  ",
                            "     Signature:  ", "       Address:  ", "          City:  ", "         State:  ",
                            "       Zipcode:  ", "         Phone:  "};
    std::vector<std::string> expected(screenRows, blanks(80));
    for (int i = 1; i <= headerFieldCount; ++i) place(expected[i + 1], 20, labels[i - 1]);
    place(expected[7], 37, "UNKNOWN ");
    const std::string rule(8, '\xC4');
    place(expected[11], 16, "\xDA" + rule);
    place(expected[12], 12, "Optional");
    place(expected[13], 12, " Return");
    place(expected[14], 12, " Address");
    place(expected[15], 16, "\xC0" + rule);
    EXPECT_TRUE(screenIs(run, expected));
}

TEST_F(HeaderFormTest, FourteenReturnsChangeNothingAndVisitEveryRow)
{
    ws.header[toCity] = "BOSTON ";
    ws.header[returnZip] = "02134 ";
    const Workspace before = ws;
    passFields(headerFieldCount);
    runHeaderForm(run, ws);

    EXPECT_EQ(ws.header, before.header);
    EXPECT_EQ(ws.cursorRow, 15);
    EXPECT_EQ(ws.cursorCol, 37);
    EXPECT_EQ(value(toCity), "BOSTON " + blanks(37));
    EXPECT_EQ(value(returnZip), "02134 " + blanks(38));
    EXPECT_EQ(markerRows, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(markerRow(), 0);
    EXPECT_EQ(consoleStats(run).errorTones, 0);
}

TEST_F(HeaderFormTest, LimitedFieldsAskAgainUntilTheValueFits)
{
    struct Case {
        HeaderField field;
        std::string tooLong;
        std::string fits;
    };
    const Case cases[] = {
        {toState, "OHI", "OH"},
        {toZip, "021345", "02134"},
        {msgPriority, "RR", "R"},
        {msgPriority, "TEST EMERGENCY", "TEST R"},
        {handlingInst, "HXB12 HXC HXG", "HXB12 HXC"},
        {handlingInst, "HXB12X", "HXB 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooLong);
        ws = makeWorkspace();
        markerRows.clear();
        valuesAtRead.clear();
        consoleStats(run) = {};
        const int row = c.field + 2;
        const int fieldsAfter = headerFieldCount - c.field;

        passFields(c.field - 1);
        con.type(c.tooLong);
        con.enter();
        con.enter();  // keeps the value that is too long: refused again
        con.type(c.fits);
        con.enter();
        passFields(fieldsAfter);
        runHeaderForm(run, ws);

        EXPECT_EQ(ws.header[c.field], c.fits + " ");
        EXPECT_EQ(value(c.field), c.fits + blanks(44 - static_cast<int>(c.fits.size())));
        EXPECT_EQ(consoleStats(run).errorTones, 2);
        // The read after the refused value: its text is gone from the row and
        // the marker stays; it moves on only after the value that fits.
        const std::size_t afterRefusal = static_cast<std::size_t>(c.field) + c.tooLong.size();
        EXPECT_EQ(markerRows.at(afterRefusal), row);
        EXPECT_EQ(valuesAtRead.at(afterRefusal).at(row - 1), blanks(44));
        EXPECT_EQ(markerRows.at(afterRefusal + 1), row);
        EXPECT_EQ(markerRows.at(markerRows.size() - fieldsAfter - 1), row);
        EXPECT_EQ(markerRows.at(markerRows.size() - fieldsAfter), row + 1);
        EXPECT_EQ(ws.cursorRow, 15);
    }
}

TEST_F(HeaderFormTest, EmptiedAddresseePhoneGetsItsDefaultBack)
{
    passFields(toPhone - 1);
    con.type("X\b\r");
    passFields(headerFieldCount - toPhone - 1);
    con.type("X\b\r");  // the return phone has no default
    runHeaderForm(run, ws);

    EXPECT_EQ(ws.header[toPhone], "UNKNOWN ");
    EXPECT_EQ(value(toPhone), "UNKNOWN" + blanks(37));
    EXPECT_EQ(ws.header[returnPhone], " ");
    EXPECT_EQ(value(returnPhone), blanks(44));
}

TEST_F(HeaderFormTest, RefusedBackspaceEntersTheSameFieldAgain)
{
    ws.header[toElement] = "FIRST ";
    con.type("A\b\b");
    con.enter();  // a fresh entry: keeps the value
    passFields(headerFieldCount - 1);
    runHeaderForm(run, ws);

    EXPECT_EQ(ws.header[toElement], "FIRST ");
    EXPECT_EQ(value(toElement), "FIRST " + blanks(38));
    EXPECT_EQ(consoleStats(run).errorTones, 1);
    EXPECT_EQ(markerRows.at(3), 3);
    EXPECT_EQ(markerRows.at(4), 4);
}

TEST_F(HeaderFormTest, StoredValuesAreDrawnInPlace)
{
    const std::string longest(43, 'S');
    ws.header[signature] = longest + " ";
    ws.header[toElement] = "JOHN DOE ";
    passFields(headerFieldCount);
    runHeaderForm(run, ws);
    EXPECT_EQ(value(toElement), "JOHN DOE " + blanks(35));
    EXPECT_EQ(value(signature), longest + " ");
    EXPECT_EQ(con.cells(returnAddress + 2, 25, 80), "  Address:  " + blanks(44));
}

}  // namespace
