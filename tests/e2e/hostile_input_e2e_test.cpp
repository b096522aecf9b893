// Hostile input never reaches the terminal raw: escape sequences, C1
// controls, control characters and control strings typed or pasted into a
// prompt, the header form and the editor are refused or dropped, never
// acted on nor stored; and the program's whole output holds no control
// bytes but the renderer's own.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

// Sequences a terminal would act on: a title, a cleared screen, a colour,
// the other screen, a report request, a DCS string, CSI as one byte (raw
// and as UTF-8), a reset.
constexpr std::string_view hostile[] = {
    "\x1b]0;pwned\x07", "\x1b[2J", "\x1b[31m", "\x1b[?1049h", "\x1b[6n", "\x1bPq#0\x1b\\",
    "\x9b" "2J", "\xc2\x9b" "31m", "\xc2\x85", "\x1b" "c",
};

std::string allHostile()
{
    std::string bytes;
    for (std::string_view h : hostile) bytes += h;
    return bytes;
}

// What the renderer sends: CSI sequences with its own finals, ESC 7, ESC 8
// and ESC M, then CR, LF, BS and BEL; every other byte below 0x20 or DEL is
// a fault, and so is a C1 control (U+0080 to U+009F) in the UTF-8 text.
std::string firstForeignControl(const std::string& raw)
{
    static const std::regex own(R"(^\x1b(\[\??[0-9;]* ?[ABCDHJKmrhlq]|[78M]))");
    for (std::size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        std::smatch match;
        if (c == 0x1b) {
            std::string rest = raw.substr(i, 16);
            if (!std::regex_search(rest, match, own)) return "at " + std::to_string(i) + ": ESC" + rest.substr(1);
            i += static_cast<std::size_t>(match.length(0)) - 1;
            continue;
        }
        if (c == '\r' || c == '\n' || c == '\b' || c == '\a') continue;
        if (c < 0x20 || c == 0x7f) return "at " + std::to_string(i) + ": byte " + std::to_string(c);
        if (c == 0xc2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) < 0xa0)
            return "at " + std::to_string(i) + ": C1 control";
    }
    return {};
}

// The marker stays where it was typed, in the default colours: the screen
// was neither cleared nor recoloured.
void expectMarkerUntouched(const Session& s, int row, int col, std::string_view marker)
{
    EXPECT_EQ(s.cellsText(row, col, col + static_cast<int>(marker.size()) - 1), marker) << s.screenDump();
    ScreenCell cell = s.cell(row, col);
    EXPECT_EQ(cell.fgIndex, -1);
    EXPECT_EQ(cell.bgIndex, -1);
    EXPECT_FALSE(cell.reverse);
}

void typeEverySequence(Session& s)
{
    for (std::string_view h : hostile) s.type(h);
    s.type(allHostile());  // and all of them as one paste
    ASSERT_TRUE(s.waitUntilSettled()) << s.screenDump();
}

// ESC and a carriage return typed together are two keys: the ESC is
// refused, and the return acts (it moves the cursor to `row`, `col`).
void typeEscapeAndReturn(Session& s, int row, int col)
{
    s.type("\x1b\r");
    ASSERT_TRUE(s.waitFor([&](const Session& t) { return t.cursor().row == row && t.cursor().col == col; }))
        << s.screenDump();
}

// No control character shows on the row as its glyph.
void expectNoControlGlyphs(const Session& s, int row)
{
    for (std::string_view glyph : {"\u2190", "\u263a", "\u263b", "\u2022", "\u2642", "\u266b"})
        EXPECT_EQ(s.rowText(row).find(glyph), std::string::npos) << glyph << s.screenDump();
}

TEST(HostileInputE2eTest, SequencesTypedIntoPromptFormAndEditorAreNeverActedOn)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(passStartScreens(s));

    s.type("CALL");
    ASSERT_TRUE(s.waitForRow(4, "CALL")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(typeEverySequence(s));
    expectMarkerUntouched(s, 4, 32, "CALL");
    EXPECT_EQ(s.cellsText(6, 10, 41), "Enter beginning message number: ");
    EXPECT_EQ(s.cellsText(12, 10, 40), "Place of origin (city, state): ");
    s.type(keys::ctrl('u'));  // clears the line
    ASSERT_TRUE(s.waitFor([](const Session& t) { return t.cursor().col == 32; })) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(answerSetup(s));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();

    // The header form and the editor, the same way: a marker typed, then
    // every sequence and the control characters that are no command there.
    struct Screen {
        const char* menuKey;
        int openRow;  // the row that shows `openText` once open, 0 for any
        const char* openText;
        int markerRow, markerCol;
        const char* marker;
        int returnRow, returnCol;  // where the return moves the cursor
        int legendRow, legendFrom, legendTo;
        const char* legend;  // a text the screen still shows as it was
        std::string leaveKeys;
        const char* controls;  // control characters that are no command there
    };
    const Screen screens[] = {
        // The return ends the field: the form goes on to the address, column 37.
        {"1\r", 3, "To element:", 3, 37, "MR", 4, 37, 4, 20, 36, "       Address: >", std::string(13, '\r'),
         "\x01\x02\x07\x0b\x0e"},
        {"2\r", 0, "CTRL/Q - quit (menu)", 2, 2, "TEXT", 3, 2, 21, 5, 19, "C/R - next line", keys::ctrl('q'),
         "\x02\x07\x0b\x0e"},  // Ctrl-A opens the ARL list there
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.marker);
        s.type(screen.menuKey);
        if (screen.openRow != 0)
            ASSERT_TRUE(s.waitForRow(screen.openRow, screen.openText)) << s.screenDump();
        else
            ASSERT_TRUE(s.waitForText(screen.openText)) << s.screenDump();
        s.type(screen.marker);
        ASSERT_TRUE(s.waitForRow(screen.markerRow, screen.marker)) << s.screenDump();
        ASSERT_NO_FATAL_FAILURE(typeEverySequence(s));
        s.type(screen.controls);
        ASSERT_NO_FATAL_FAILURE(typeEscapeAndReturn(s, screen.returnRow, screen.returnCol));
        expectMarkerUntouched(s, screen.markerRow, screen.markerCol, screen.marker);
        expectNoControlGlyphs(s, screen.markerRow);
        EXPECT_EQ(s.cellsText(screen.legendRow, screen.legendFrom, screen.legendTo), screen.legend);
        s.type(screen.leaveKeys);
        ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    }
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s));

    EXPECT_EQ(firstForeignControl(s.rawOutput()), "");
}

TEST(HostileInputE2eTest, TheOutputScanCatchesForeignControls)
{
    EXPECT_EQ(firstForeignControl("\x1b[?7l\x1b[20l\x1b[12;5H\x1b[0;30;47mA\r\n\b\a\x1b" "7\x1b[4 q\x1bM\x1b[K"), "");
    for (std::string_view foreign : {"\x1b]0;t\x07", "\x1b[6n", "\x0c", "\xc2\x9b", "\x1b" "c", "\x7f"})
        EXPECT_NE(firstForeignControl("ok" + std::string(foreign)), "") << testing::PrintToString(std::string(foreign));
}

}  // namespace
