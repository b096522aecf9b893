// Renderer tests: frames are fed to an in-process terminal emulator, which
// must then show exactly the model; byte counts are checked where they matter.
#include <gtest/gtest.h>

#include <vterm.h>

#include <algorithm>
#include <random>
#include <string>

#include "screen/cp437.h"
#include "screen/renderer.h"
#include "screen/screen.h"

namespace {

// A terminal emulator of the given size that records the cursor properties.
struct Emulator {
    VTerm* vt;
    VTermScreen* screen;
    bool cursorVisible = true;
    int cursorShape = 0;

    explicit Emulator(int rows = screenRows, int cols = screenCols) : vt(vterm_new(rows, cols))
    {
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks cb{};
            cb.settermprop = &Emulator::onProperty;
            return cb;
        }();
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(vt); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    static int onProperty(VTermProp prop, VTermValue* value, void* user)
    {
        auto* self = static_cast<Emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
        return 1;
    }

    void feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
    void resize(int rows, int cols) { vterm_set_size(vt, rows, cols); }

    VTermScreenCell cell(int row, int col) const
    {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &c);
        return c;
    }
    char32_t codePoint(int row, int col) const
    {
        uint32_t ch = cell(row, col).chars[0];
        return ch == 0 ? U' ' : ch;
    }
    // The cursor as 1-based row and column.
    std::pair<int, int> cursor() const
    {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return {pos.row + 1, pos.col + 1};
    }
    std::string rowText(int row, int cols) const
    {
        std::string s;
        for (int c = 1; c <= cols; ++c) s += static_cast<char>(codePoint(row, c));
        return s;
    }
};

int terminalColour(int pc)
{
    static constexpr int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc & 8) + order[pc & 7];
}

bool colourMatches(const VTermColor& colour, int pc, bool isDefault)
{
    if (isDefault) return colour.type & (VTERM_COLOR_DEFAULT_FG | VTERM_COLOR_DEFAULT_BG);
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == terminalColour(pc);
}

// What a VT100's line-drawing set shows for the keys the glyph sets use.
char32_t lineDrawingCodePoint(char key)
{
    switch (key) {
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250C';
    case 'm': return U'\u2514';
    case 'n': return U'\u253C';
    case 'q': return U'\u2500';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    case 'x': return U'\u2502';
    case 'a': return U'\u2592';
    case '`': return U'\u25C6';
    case 'f': return U'\u00B0';
    case 'g': return U'\u00B1';
    case 'h': return U'\u2424';
    case 'y': return U'\u2A7D';  // libvterm's slanted forms
    case 'z': return U'\u2A7E';
    case '{': return U'\u03C0';
    case '}': return U'\u00A3';
    case '~': return U'\u00B7';
    default: return static_cast<char32_t>(key);
    }
}

// The glyph a terminal shows for the character: its code page 437 glyph on
// a UTF-8 terminal, else the glyph set's single byte (ASCII, or a key of the
// line-drawing set).
char32_t shownCodePoint(const GlyphSet* glyphs, uint8_t ch)
{
    if (!glyphs) return cp437CodePoint(ch);
    const char byte = glyphs->bytes[ch][0];
    return glyphs->lineDrawing[ch] ? lineDrawingCodePoint(byte) : static_cast<char32_t>(byte);
}

// Every cell the emulator shows differently from the model, one per line.
std::string differences(const ScreenModel& m, const Emulator& emu, int rows = screenRows,
                        const GlyphSet* glyphs = nullptr)
{
    std::string diff;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= screenCols; ++c) {
            Cell want = cellAt(m, r, c);
            VTermScreenCell got = emu.cell(r, c);
            int fg = want.attr & 0x0F, bg = (want.attr >> 4) & 7;
            bool same = emu.codePoint(r, c) == shownCodePoint(glyphs, want.ch) && got.width == 1 &&
                        colourMatches(got.fg, fg, fg == 7) && colourMatches(got.bg, bg, bg == 0) &&
                        static_cast<bool>(got.attrs.blink) == static_cast<bool>(want.attr & 0x80);
            if (!same)
                diff += "row " + std::to_string(r) + " col " + std::to_string(c) + " char " +
                        std::to_string(want.ch) + " attr " + std::to_string(want.attr) + "\n";
        }
    }
    return diff;
}

class RendererTest : public ::testing::Test {
protected:
    ScreenModel m = makeScreenModel();
    TerminalView view;
    Emulator emu;
    const GlyphSet* glyphs = nullptr;  // UTF-8

    void SetUp() override { emu.feed(terminalEnterSequence()); }

    std::string render()
    {
        std::string out;
        renderFrame(m, view, out);
        emu.feed(out);
        return out;
    }
    void write(int row, int col, std::string_view text)
    {
        m.row = row;
        m.col = col;
        for (char ch : text) writeModelChar(m, static_cast<uint8_t>(ch));
    }
    void fillScreen()
    {
        for (int r = 1; r <= screenRows; ++r)
            for (int c = 1; c <= screenCols; ++c) cellAt(m, r, c).ch = static_cast<uint8_t>('A' + (r + c) % 26);
    }
    // A terminal that is not UTF-8, with these glyphs.
    void useGlyphs(const GlyphSet& set)
    {
        glyphs = &set;
        view.glyphs = &set;
        vterm_set_utf8(emu.vt, 0);
        emu.feed(terminalEnterSequence(set));
    }
    void randomEdits();
    std::string differences() const { return ::differences(m, emu, screenRows, glyphs); }
    void expectShowsModel()
    {
        EXPECT_EQ(differences(), "");
        EXPECT_EQ(emu.cursor(), std::make_pair(m.row, std::min(m.col, screenCols)));
        bool visible = m.cursorVisible || m.entryCursor != EntryCursor::none;
        EXPECT_EQ(emu.cursorVisible, visible);
    }
};

TEST_F(RendererTest, FirstFrameShowsGlyphsColoursAndCursor)
{
    emu.feed("left over from the shell\r\n\x1b[41mred");
    m.attr = attributeFor(0, 7);
    write(1, 1, "\xC9\xCD\xCD\xBB black on light grey");
    m.attr = attributeFor(7, 0);
    write(2, 1, "\x01\x02\x03\x04\x05\x06\x08\x0E\x0F\x10\x1A\x1B\xB0\xB1\xB2\xDB\xDC\xDF");
    m.attr = attributeFor(31, 1);  // blinking bright white on blue
    write(25, 70, "0123456789");
    m.attr = 0x07;
    m.row = 12;
    m.col = 33;
    m.cursorVisible = true;
    render();
    expectShowsModel();
    EXPECT_EQ(emu.rowText(3, 24), std::string(24, ' ')) << "the old terminal content is wiped";
}

TEST_F(RendererTest, UnchangedModelEmitsNothing)
{
    fillScreen();
    m.cursorVisible = true;
    render();
    EXPECT_EQ(render(), "");
}

TEST_F(RendererTest, ChangedCellUnderTheCursorCostsOnlyItsGlyph)
{
    m.cursorVisible = true;
    write(5, 10, "");
    render();
    writeModelChar(m, 'A');
    EXPECT_EQ(render(), "A");
    writeModelChar(m, 0xC4);
    EXPECT_EQ(render(), "\u2500");
    m.attr = attributeFor(0, 7);
    writeModelChar(m, 'B');
    EXPECT_EQ(render(), "\x1b[0;30;47mB");
    writeModelChar(m, 'C');
    EXPECT_EQ(render(), "C") << "the attribute is still in effect";
    expectShowsModel();
}

TEST_F(RendererTest, PendingCursorShowsInColumn80)
{
    m.cursorVisible = true;
    write(7, 75, "ABCDEF");
    ASSERT_EQ(m.col, pendingCol);
    render();
    expectShowsModel();
    writeModelChar(m, 'G');  // continues on the next row
    render();
    expectShowsModel();
}

// A fixed pseudo-random walk through edits, clears, colour changes, scrolls
// and cursor changes; after every frame the emulator must match the model.
TEST_F(RendererTest, RandomEditsKeepTheTerminalInStepWithTheModel)
{
    randomEdits();
}

void RendererTest::randomEdits()
{
    std::mt19937 rng(20240601);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const uint8_t attrs[] = {0x07, 0x70, 0x07, 0x70, 0x1E, 0x8F, 0x4C};
    for (int frame = 0; frame < 400; ++frame) {
        int edits = pick(0, 6);
        for (int e = 0; e < edits; ++e) {
            switch (pick(0, 9)) {
            case 0: m.attr = attrs[pick(0, 6)]; clearModel(m); break;
            case 1: m.row = pick(23, 25); m.col = 1; for (int n = pick(1, 4); n > 0; --n) lineEnd(m); break;
            case 2: m.cursorVisible = !m.cursorVisible; break;
            case 3: m.entryCursor = static_cast<EntryCursor>(pick(0, 2)); break;
            case 4: m.attr = attrs[pick(0, 6)]; break;
            default:
                write(pick(1, 25), pick(1, 80), "");
                for (int n = pick(1, 30); n > 0; --n) writeModelChar(m, static_cast<uint8_t>(pick(32, 255)));
            }
        }
        render();
        ASSERT_EQ(differences(), "") << "frame " << frame;
        ASSERT_EQ(emu.cursor(), std::make_pair(m.row, std::min(m.col, screenCols))) << "frame " << frame;
    }
}

// Cursor-only frames: the cheapest move, and line feed and reverse index
// used next to the screen's edges without scrolling anything.
TEST_F(RendererTest, ShortMovesUseSingleByteControls)
{
    struct Case {
        int fromRow, fromCol, toRow, toCol;
        std::string bytes;
    };
    const Case cases[] = {
        {5, 10, 6, 10, "\n"},
        {5, 10, 8, 10, "\n\n\n"},
        {5, 10, 9, 10, "\x1b[4B"},
        {5, 10, 5, 9, "\b"},
        {5, 10, 5, 7, "\b\b\b"},
        {5, 10, 5, 6, "\x1b[4D"},
        {5, 10, 4, 10, "\x1bM"},
        {5, 10, 3, 10, "\x1b[2A"},
        {5, 10, 6, 8, "\n\b\b"},
        {24, 40, 25, 40, "\n"},
        {2, 40, 1, 40, "\x1bM"},
        {25, 2, 25, 1, "\b"},
    };
    fillScreen();
    m.cursorVisible = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromRow << "," << c.fromCol << " to " << c.toRow << "," << c.toCol);
        write(c.fromRow, c.fromCol, "");
        render();
        write(c.toRow, c.toCol, "");
        EXPECT_EQ(render(), c.bytes);
        expectShowsModel();
    }
}

// A key typed in a screen with a status field far from the cursor: the
// glyph, the status digits and the way back, which restores a saved
// position instead of addressing the cursor's cell again.
TEST_F(RendererTest, KeyWithAFarStatusFieldCostsFewBytes)
{
    write(19, 65, "Col =  1 ");
    write(20, 65, "Row = 1");
    write(2, 2, "");
    m.cursorVisible = true;
    render();

    write(2, 2, "H");
    write(19, 65, "Col =  2 ");
    write(20, 65, "Row =  1 ");
    write(2, 3, "");
    std::string out = render();
    expectShowsModel();
    EXPECT_LE(out.size(), 20u) << out;

    write(2, 3, "A");
    write(19, 65, "Col =  3 ");
    out = render();
    expectShowsModel();
    EXPECT_LE(out.size(), 14u) << out;

    // An arrow key: the cursor moves first and is kept while the status changes.
    write(19, 65, "Col =  2 ");
    write(2, 3, "");
    out = render();
    expectShowsModel();
    EXPECT_LE(out.size(), 14u) << out;
}

// Restoring the saved cursor also restores the attribute that was in effect
// when it was saved; the next cell written in another attribute must still
// get its own.
TEST_F(RendererTest, RestoredCursorBringsBackTheSavedAttribute)
{
    m.cursorVisible = true;
    write(2, 2, "");
    render();
    m.attr = attributeFor(0, 7);
    write(2, 2, "H");
    m.attr = 0x07;
    write(19, 72, "2");
    write(2, 3, "");
    std::string out = render();
    ASSERT_NE(out.find("\x1b" "8"), std::string::npos) << "the cursor is restored, not addressed";
    expectShowsModel();
    write(2, 3, "A");
    render();
    expectShowsModel();
}

TEST_F(RendererTest, OneRowScrollUsesTheScrollRegion)
{
    fillScreen();
    render();
    write(24, 1, "");
    lineEnd(m);
    write(24, 1, std::string(80, 'n'));
    std::string out = render();
    expectShowsModel();
    EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos);
    EXPECT_LT(out.size(), 40u + 80u) << "scroll plus the new row";
    EXPECT_EQ(m.scrollsPending, 0);
}

TEST_F(RendererTest, ScrollsOfEveryCountShowTheModel)
{
    for (int scrolls : {1, 3, 23, 24, 30}) {
        SCOPED_TRACE(scrolls);
        m.attr = 0x07;
        clearModel(m);
        fillScreen();
        render();
        // Light grey fill: the new rows must show it whatever the terminal
        // fills scrolled-in rows with.
        m.attr = attributeFor(0, 7);
        write(24, 1, "");
        for (int n = 0; n < scrolls; ++n) lineEnd(m);
        writeModelChar(m, 'x');
        std::string out = render();
        expectShowsModel();
        EXPECT_EQ(out.find("\x1b[1;24r") != std::string::npos, scrolls < windowRows);
    }
}

TEST_F(RendererTest, ClearedScreenErasesWithFewBytes)
{
    fillScreen();
    render();
    clearModel(m);
    std::string out = render();
    expectShowsModel();
    EXPECT_LT(out.size(), 25u * 10u);
}

TEST_F(RendererTest, CellBytesNeverReachTheTerminalAsControlBytes)
{
    for (int i = 0; i < 256; ++i) cellAt(m, 1 + i / 64, 1 + i % 64) = Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    for (int i = 0; i < 256; ++i) cellAt(m, 10 + i / 80, 1 + i % 80).ch = static_cast<uint8_t>(255 - i);
    std::string out = render();
    for (unsigned char b : out) {
        if (b == 0x1B || b == '\r' || b == '\n' || b == '\b') continue;  // the renderer's own moves
        ASSERT_GE(b, 0x20) << "control byte " << int(b);
        ASSERT_NE(b, 0x7F);
    }
    expectShowsModel();
}

TEST_F(RendererTest, CursorVisibilityAndShape)
{
    struct Case {
        bool visible;
        EntryCursor entry;
        bool shown;
        int shape;
    };
    const Case cases[] = {
        {true, EntryCursor::none, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
        {false, EntryCursor::none, false, 0},
        {false, EntryCursor::underline, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
        {true, EntryCursor::halfBlock, true, VTERM_PROP_CURSORSHAPE_BLOCK},
        {false, EntryCursor::halfBlock, true, VTERM_PROP_CURSORSHAPE_BLOCK},
        {true, EntryCursor::none, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
    };
    for (const Case& c : cases) {
        m.cursorVisible = c.visible;
        m.entryCursor = c.entry;
        render();
        EXPECT_EQ(emu.cursorVisible, c.shown);
        if (c.shown) {
            EXPECT_EQ(emu.cursorShape, c.shape);
        }
        EXPECT_EQ(render(), "") << "nothing changed";
    }
}

TEST_F(RendererTest, SmallTerminalShowsANoticeAndKeepsTheModel)
{
    struct Case {
        int rows, cols;
        std::string notice;
    };
    const Case cases[] = {
        {24, 40, "Terminal too small: tarvo needs 80x24, this one is 40x24"},
        {23, 80, "Terminal too small: tarvo needs 80x24, this one is 80x23"},
    };
    for (const Case& c : cases) {
        Emulator small(c.rows, c.cols);
        fillScreen();
        m.cursorVisible = true;
        view.width = c.cols;
        view.height = c.rows;
        std::string out;
        renderFrame(m, view, out);
        small.feed(out);
        EXPECT_EQ((small.rowText(1, c.cols) + small.rowText(2, c.cols)).substr(0, c.notice.size()), c.notice);
        EXPECT_FALSE(small.cursorVisible);
        out.clear();
        renderFrame(m, view, out);
        EXPECT_EQ(out, "") << "the notice is not drawn again";

        view.width = 80;
        view.height = 25;
        render();
        expectShowsModel();
    }
}

// On 24 rows the model's rows 1 to 24 are shown and row 25 is never
// addressed; scrolls and a resize to 25 rows and back keep the terminal in
// step.
TEST_F(RendererTest, TwentyFourRowTerminalShowsRowsOneToTwentyFour)
{
    Emulator short24(24, 80);
    auto renderShort = [&] {
        std::string out;
        renderFrame(m, view, out);
        short24.feed(out);
        return out;
    };
    short24.feed(terminalEnterSequence());
    view.height = 24;
    fillScreen();
    m.cursorVisible = true;
    write(25, 1, "F1 legend");
    write(10, 5, "");
    std::string out = renderShort();
    EXPECT_EQ(::differences(m, short24, 24), "");
    EXPECT_EQ(out.find("\x1b[25"), std::string::npos) << "row 25 addressed";

    write(24, 80, "xy");  // a line end on row 24 scrolls the window
    renderShort();
    EXPECT_EQ(::differences(m, short24, 24), "");
    EXPECT_TRUE(short24.cursorVisible);
    EXPECT_EQ(short24.cursor(), std::make_pair(24, 2));

    for (int rows : {25, 24, 25}) {
        short24.resize(rows, 80);
        view.height = rows;
        view.valid = false;  // as the terminal edge does on a resize
        write(10, 1, "after resize to " + std::to_string(rows));
        renderShort();
        EXPECT_EQ(::differences(m, short24, rows), "") << rows << " rows";
        EXPECT_EQ(short24.cursor(), std::make_pair(m.row, m.col)) << rows << " rows";
    }
}

// Plain output that reaches row 25 on 24 rows: rows 2 to 25 come into view
// while the cursor is there, and rows 1 to 24 again once it has left.
TEST_F(RendererTest, TwentyFourRowTerminalFollowsACursorOnRow25)
{
    Emulator short24(24, 80);
    auto expectShown = [&](int firstRow, const char* what) {
        std::string out;
        renderFrame(m, view, out);
        short24.feed(out);
        ScreenModel shown = m;
        for (int r = firstRow; r <= screenRows; ++r) shown.cells[r - firstRow] = m.cells[r - 1];
        EXPECT_EQ(::differences(shown, short24, 24), "") << what;
        EXPECT_EQ(short24.cursor(), std::make_pair(m.row - firstRow + 1, std::min(m.col, screenCols))) << what;
        EXPECT_TRUE(short24.cursorVisible) << what;
    };
    short24.feed(terminalEnterSequence());
    view.height = 24;
    fillScreen();
    m.cursorVisible = true;
    write(10, 5, "");
    expectShown(1, "rows 1 to 24");
    write(25, 1, "Hit any key");
    expectShown(2, "rows 2 to 25");
    write(25, 12, " now");
    expectShown(2, "still rows 2 to 25");
    write(24, 80, "xy");  // a window scroll meanwhile
    expectShown(1, "rows 1 to 24 after a scroll");
}

TEST_F(RendererTest, LeavingKeepsTheScreenAndTheCursorPlace)
{
    fillScreen();
    write(10, 5, "");
    render();
    emu.feed(terminalLeaveSequence());
    EXPECT_EQ(differences(), "");
    EXPECT_EQ(emu.cursor(), std::make_pair(10, 5));
    EXPECT_TRUE(emu.cursorVisible);
}

// Terminals that are not UTF-8, as their terminfo entries describe them.
TerminalCharset asciiCharset(std::string acsc = {}, std::string enter = {}, std::string leave = {},
                             std::string enable = {})
{
    TerminalCharset c;
    c.localeByte.fill(-1);
    for (int i = 0x20; i < 0x7F; ++i) c.localeByte[i] = i;
    c.acsc = std::move(acsc);
    c.enterLineDrawing = std::move(enter);
    c.leaveLineDrawing = std::move(leave);
    c.enableLineDrawing = std::move(enable);
    return c;
}
TerminalCharset xtermCharset()
{
    return asciiCharset("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B");
}
TerminalCharset linuxCharset()
{
    return asciiCharset("++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f", "\x1b)0");
}
TerminalCharset latin1Charset()
{
    TerminalCharset c = xtermCharset();
    c.localeByte[0x82] = 0xE9;  // é
    c.localeByte[0xF8] = 0xB0;  // °
    c.localeByte[0xC4] = 0x9B;  // as if a set put a glyph where 8-bit terminals read CSI
    return c;
}

TEST(GlyphsForTest, EachGlyphTakesTheBestWayTheTerminalHas)
{
    struct Case {
        const char* terminal;
        TerminalCharset charset;
        uint8_t ch;
        std::string bytes;
        bool lineDrawing;
    };
    const Case cases[] = {
        {"xterm", xtermCharset(), 'A', "A", false},
        {"xterm", xtermCharset(), 0x00, " ", false},
        {"xterm", xtermCharset(), 0xDA, "l", true},    // corner
        {"xterm", xtermCharset(), 0xC4, "q", true},    // line
        {"xterm", xtermCharset(), 0xB3, "x", true},
        {"xterm", xtermCharset(), 0xCD, "q", true},    // a double line as the single one
        {"xterm", xtermCharset(), 0xDB, "#", false},   // its set has no block
        {"xterm", xtermCharset(), 0xDC, "#", false},
        {"xterm", xtermCharset(), 0x82, "e", false},   // é without its accent
        {"xterm", xtermCharset(), 0xFF, " ", false},
        {"linux", linuxCharset(), 0xDB, "0", true},
        {"linux", linuxCharset(), 0xDF, "0", true},    // the half blocks as the full one
        {"linux", linuxCharset(), 0x1A, "+", true},    // arrow
        {"latin-1", latin1Charset(), 0x82, "\xE9", false},
        {"latin-1", latin1Charset(), 0xF8, "\xB0", false},  // its own degree sign before the set's
        {"latin-1", latin1Charset(), 0xC4, "q", true},      // a C1 byte is never sent
        {"no entry", asciiCharset(), 0xDA, "+", false},
        {"no entry", asciiCharset(), 0xC4, "-", false},
        {"no entry", asciiCharset(), 0xB3, "|", false},
        {"no entry", asciiCharset(), 0xDB, "#", false},
        {"no entry", asciiCharset(), 0xB1, "#", false},
        {"control bytes", asciiCharset("l\x01q\x9b", "\x1b(0", "\x1b(B"), 0xDA, "+", false},
        {"control bytes", asciiCharset("l\x01q\x9b", "\x1b(0", "\x1b(B"), 0xC4, "-", false},
        {"no rmacs", asciiCharset("qq", "\x1b(0"), 0xC4, "-", false},
    };
    for (const Case& c : cases) {
        GlyphSet g = glyphsFor(c.charset);
        EXPECT_EQ(g.bytes[c.ch], c.bytes) << c.terminal << " char " << int(c.ch);
        EXPECT_EQ(g.lineDrawing[c.ch], c.lineDrawing) << c.terminal << " char " << int(c.ch);
    }
    // Every glyph is one printable byte.
    for (const TerminalCharset& charset : {xtermCharset(), linuxCharset(), latin1Charset(), asciiCharset()}) {
        GlyphSet g = glyphsFor(charset);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(g.bytes[i].size(), 1u) << i;
            auto b = static_cast<unsigned char>(g.bytes[i][0]);
            EXPECT_TRUE((b >= 0x20 && b < 0x7F) || b >= 0xA0) << i;
        }
    }
    EXPECT_EQ(glyphsFor(asciiCharset("qq", "\x1b(0")).enterLineDrawing, "") << "no way out of the set: not used";
    EXPECT_EQ(glyphsFor(linuxCharset()).enableLineDrawing, "\x1b)0");
}

TEST_F(RendererTest, LineDrawingSetKeepsTheTerminalInStepWithTheModel)
{
    static const GlyphSet set = glyphsFor(xtermCharset());
    useGlyphs(set);
    randomEdits();
}

// The editor's box is drawn in the line-drawing set, and the frame leaves
// it; the keys typed in the box then cost what they cost on a UTF-8 terminal.
TEST_F(RendererTest, LineDrawingSetCostsNoBytesPerTypedKey)
{
    static const GlyphSet set = glyphsFor(xtermCharset());
    ScreenModel utf8Model = makeScreenModel();
    TerminalView utf8View;
    auto drawBoth = [&](int row, int col, std::string_view text) {
        for (ScreenModel* model : {&m, &utf8Model}) {
            model->row = row;
            model->col = col;
            for (char ch : text) writeModelChar(*model, static_cast<uint8_t>(ch));
        }
    };
    auto renderBoth = [&] {
        std::string utf8Out;
        renderFrame(utf8Model, utf8View, utf8Out);
        return std::make_pair(render(), utf8Out);
    };
    useGlyphs(set);
    drawBoth(1, 1, "\xDA" + std::string(78, '\xC4') + "\xBF");
    for (int r = 2; r <= 23; ++r) {
        drawBoth(r, 1, "\xB3");
        drawBoth(r, 80, "\xB3");
    }
    drawBoth(24, 1, "\xC0" + std::string(78, '\xC4') + "\xD9");
    drawBoth(19, 65, "Col =  1 ");
    drawBoth(2, 2, "");
    m.cursorVisible = utf8Model.cursorVisible = true;
    auto [screen, utf8Screen] = renderBoth();
    expectShowsModel();
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_LT(screen.size(), utf8Screen.size());
    EXPECT_TRUE(screen.ends_with("\x1b(B\x1b[4 q\x1b[?25h")) << "the frame ends outside the set";

    for (int i = 0; i < 10; ++i) {
        drawBoth(2, 2 + i, "H");
        drawBoth(19, 65, "Col = " + std::to_string(i + 2) + " ");
        drawBoth(2, 3 + i, "");
        auto [key, utf8Key] = renderBoth();
        expectShowsModel();
        EXPECT_EQ(key, utf8Key) << "key " << i;
    }
}

TEST_F(RendererTest, EnteringAndLeavingSetTheLineDrawingSetUpAndBack)
{
    static const GlyphSet set = glyphsFor(linuxCharset());
    EXPECT_TRUE(terminalEnterSequence(set).ends_with("\x1b)0"));
    EXPECT_NE(terminalLeaveSequence(set).find('\x0f'), std::string::npos);
    EXPECT_EQ(terminalEnterSequence(), terminalEnterSequence(utf8Glyphs()));
}

}  // namespace
