// The renderer: compares the screen model with what the terminal shows and
// appends only the difference to one output buffer.
//
// Sequences it emits:
//   ESC[?7l, ESC[?7h        autowrap off while the program runs, on again after
//   ESC[?25l, ESC[?25h      cursor hidden, shown
//   ESC[4 q, ESC[2 q        cursor as a steady underline, as a block (line entry)
//   ESC[0 q                 the terminal's own cursor shape, when leaving
//   ESC[m, ESC[0;..m        attribute: 30-37 and 90-97 foreground, 40-47
//                           background, 5 blink; light grey foreground and
//                           black background are the terminal's default colours
//   ESC[H, ESC[r;cH         absolute cursor moves
//   ESC[nA/B/C/D, CR        relative cursor moves (CR only as a move)
//   LF, BS, ESC M           one row down, one column left, one row up, where
//                           cheaper than ESC[nB/D/A; LF and ESC M never at a
//                           margin, so they never scroll
//   ESC7 ... ESC8           the cursor's own cell kept while other cells are
//                           written, where that is cheaper than moving back
//   ESC[20l                 newline mode off, so LF keeps the column
//   ESC[2J, ESC[K           clear the screen, clear the rest of a row
//   ESC[1;24r ESC[24H LF.. ESC[r   scroll rows 1-24 inside a scroll region
//   ESC7, ESC8              also keep the cursor while the scroll region is reset
//   smacs ... rmacs         the terminal's line-drawing set (from its terminfo
//                           entry), on a terminal that is not UTF-8
// Cell bytes reach the terminal only as their code page 437 glyphs in UTF-8,
// or as printable bytes of the terminal's own set, so nothing stored on the
// screen can act as a control byte.
#include "screen/renderer.h"

#include <algorithm>
#include <optional>

#include "screen/cp437.h"

namespace {

constexpr uint8_t defaultAttr = 0x07;  // light grey on black: SGR 0
constexpr int hiddenMode = 0, underlineMode = 1, blockMode = 2;
constexpr int underlineShape = 4, blockShape = 2;  // steady DECSCUSR styles
// Below this many changed cells in a blank row tail, writing blanks is cheaper.
constexpr int minCellsForErase = 3;

const GlyphSet& glyphsOf(const TerminalView& v) { return v.glyphs ? *v.glyphs : utf8Glyphs(); }

const std::string& glyph(const TerminalView& v, uint8_t ch) { return glyphsOf(v).bytes[ch]; }

// Whether the glyph of `ch` comes out right in the set now in effect. A
// terminal without a line-drawing set is always outside it.
bool inCurrentSet(const TerminalView& v, uint8_t ch)
{
    const GlyphSet& g = glyphsOf(v);
    return g.enterLineDrawing.empty() || v.lineDrawing == (g.lineDrawing[ch] ? 1 : 0);
}

void setLineDrawing(TerminalView& v, bool on, std::string& out)
{
    const GlyphSet& g = glyphsOf(v);
    if (g.enterLineDrawing.empty() || v.lineDrawing == (on ? 1 : 0)) return;
    out += on ? g.enterLineDrawing : g.leaveLineDrawing;
    v.lineDrawing = on ? 1 : 0;
}

// A byte that no terminal takes as a control, in any 8-bit set.
bool printableByte(int b) { return (b >= 0x20 && b < 0x7F) || (b >= 0xA0 && b <= 0xFF); }

// The line-drawing set's byte for each VT100 key in an acsc string.
std::array<int, 128> lineDrawingBytes(const std::string& acsc)
{
    std::array<int, 128> bytes;
    bytes.fill(-1);
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        auto key = static_cast<unsigned char>(acsc[i]);
        auto shown = static_cast<unsigned char>(acsc[i + 1]);
        if (key < 128 && printableByte(shown)) bytes[key] = shown;
    }
    return bytes;
}

bool showsBlank(uint8_t ch) { return ch == ' ' || ch == 0; }

bool isDefaultBlank(Cell c) { return showsBlank(c.ch) && c.attr == defaultAttr; }

// Character 0 and the blank show the same glyph.
bool sameLook(Cell a, Cell b)
{
    return a.attr == b.attr && (a.ch == b.ch || (showsBlank(a.ch) && showsBlank(b.ch)));
}

std::string csi(int n, char final)
{
    std::string s = "\x1b[";
    if (n != 1) s += std::to_string(n);
    s += final;
    return s;
}

std::string absoluteMove(int row, int col)
{
    if (row == 1 && col == 1) return "\x1b[H";
    if (col == 1) return "\x1b[" + std::to_string(row) + "H";
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey)
// to the terminal's (black, red, green, yellow, blue, magenta, cyan, white).
int ansiColour(int pc)
{
    static constexpr int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return order[pc & 7];
}

std::string sgrFor(uint8_t attr)
{
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0";
    if (fg != 7) s += ";" + std::to_string((fg >= 8 ? 90 : 30) + ansiColour(fg));
    if (bg != 0) s += ";" + std::to_string(40 + ansiColour(bg));
    if (attr & 0x80) s += ";5";
    if (s == "\x1b[0") return "\x1b[m";
    return s + "m";
}

void setAttr(TerminalView& v, uint8_t attr, std::string& out)
{
    if (v.attr == attr) return;
    out += sgrFor(attr);
    v.attr = attr;
}

// Writing again the cells the terminal already shows moves the cursor
// right; it is usable only while they are in the attribute in effect.
std::optional<std::string> rewrite(const TerminalView& v, int row, int from, int to, std::size_t limit)
{
    std::string s;
    for (int c = from; c < to; ++c) {
        const Cell& cell = v.cells[row - 1][c - 1];
        if (cell.attr != v.attr || !inCurrentSet(v, cell.ch)) return std::nullopt;
        s += glyph(v, cell.ch);
        if (s.size() >= limit) return std::nullopt;
    }
    return s;
}

// Backspace moves one column left and stops at column 1; a few of them are
// cheaper than CSI n D.
std::string leftMove(int n)
{
    std::string sequence = csi(n, 'D');
    return static_cast<std::size_t>(n) < sequence.size() ? std::string(static_cast<std::size_t>(n), '\b') : sequence;
}

std::string horizontalMove(const TerminalView& v, int row, int from, int to)
{
    if (from == to) return {};
    if (to < from) return leftMove(from - to);
    std::string forward = csi(to - from, 'C');
    return rewrite(v, row, from, to, forward.size()).value_or(forward);
}

// With output post-processing off and the scroll region the whole screen,
// line feed moves one row down in the same column and never scrolls, as no
// move goes down from the last row shown; reverse index (ESC M) moves one
// row up and never scrolls below row 1.
std::string verticalMove(int from, int to)
{
    if (to > from) {
        std::string sequence = csi(to - from, 'B');
        auto n = static_cast<std::size_t>(to - from);
        return n < sequence.size() ? std::string(n, '\n') : sequence;
    }
    if (to < from) return from - to == 1 ? std::string("\x1bM") : csi(from - to, 'A');
    return {};
}

void keepShorter(std::string& best, std::string candidate)
{
    if (candidate.size() < best.size()) best = std::move(candidate);
}

// The cheapest way from the known part of the cursor position to (row, col).
std::string cheapestMove(const TerminalView& v, int row, int col)
{
    std::string best = absoluteMove(row, col);
    if (v.row > 0) {
        std::string vertical = verticalMove(v.row, row);
        if (v.col > 0) keepShorter(best, vertical + horizontalMove(v, row, v.col, col));
        keepShorter(best, "\r" + vertical + horizontalMove(v, row, 1, col));
    }
    return best;
}

void moveTo(TerminalView& v, int row, int col, std::string& out)
{
    if (v.row == row && v.col == col) return;
    out += cheapestMove(v, row, col);
    v.row = row;
    v.col = col;
}

void writeCell(TerminalView& v, int row, int col, Cell cell, std::string& out)
{
    moveTo(v, row, col, out);
    setAttr(v, cell.attr, out);
    setLineDrawing(v, glyphsOf(v).lineDrawing[cell.ch], out);
    out += glyph(v, cell.ch);
    v.cells[row - 1][col - 1] = cell;
    // Where a terminal leaves the cursor after the last column differs,
    // so only the row is taken as known there.
    v.col = col < screenCols ? col + 1 : 0;
}

// The first column from which the model's row is blank in the default
// attribute to its end (screenCols + 1 when its last cell is not).
int blankTailStart(const ScreenModel& m, int row)
{
    int col = screenCols + 1;
    while (col > 1 && isDefaultBlank(m.cells[row - 1][col - 2])) --col;
    return col;
}

int changedCells(const ScreenModel& m, const TerminalView& v, int row, int from)
{
    int n = 0;
    for (int c = from; c <= screenCols; ++c)
        if (!sameLook(m.cells[row - 1][c - 1], v.cells[row - 1][c - 1])) ++n;
    return n;
}

void eraseRowFrom(TerminalView& v, int row, int col, std::string& out)
{
    moveTo(v, row, col, out);
    setAttr(v, defaultAttr, out);
    out += "\x1b[K";
    for (int c = col; c <= screenCols; ++c) v.cells[row - 1][c - 1] = Cell{};
}

// Where in the frame the terminal cursor last stood on the model's cursor
// cell, so that the move back there at the end can restore a position saved
// at that point instead.
struct CursorMark {
    int row = 0, col = 0;                 // the model's cursor cell
    std::size_t at = std::string::npos;   // offset in the output; npos: not there yet
    int attr = -1;                        // the attribute in effect there
    int lineDrawing = -1;                 // and the character set
};

void noteCursor(const TerminalView& v, const std::string& out, CursorMark& mark)
{
    if (v.row != mark.row || v.col != mark.col) return;
    mark.at = out.size();
    mark.attr = v.attr;
    mark.lineDrawing = v.lineDrawing;
}

void diffRow(const ScreenModel& m, TerminalView& v, int row, std::string& out, CursorMark& mark)
{
    const int tail = blankTailStart(m, row);
    for (int c = 1; c <= screenCols; ++c) {
        const Cell& want = m.cells[row - 1][c - 1];
        if (sameLook(want, v.cells[row - 1][c - 1])) continue;
        if (c >= tail && changedCells(m, v, row, c) >= minCellsForErase) {
            eraseRowFrom(v, row, c, out);
            noteCursor(v, out, mark);
            return;
        }
        writeCell(v, row, c, want, out);
        noteCursor(v, out, mark);
    }
}

// Save and restore (ESC 7, ESC 8) cost four bytes together and pay when the
// direct move back costs more, as after a status field far from the cursor.
// Restoring also brings back the attribute in effect at the save; the cursor
// shape and visibility are sent only after it. Terminals differ in whether
// it brings back the line-drawing set, so the set is known only when it was
// off both at the save and before the restore.
void returnCursor(TerminalView& v, const CursorMark& mark, std::string& out)
{
    if (v.row == mark.row && v.col == mark.col) return;
    std::string direct = cheapestMove(v, mark.row, mark.col);
    if (mark.at == std::string::npos || direct.size() <= 4) {
        out += direct;
    } else {
        out.insert(mark.at, "\x1b" "7");
        out += "\x1b" "8";
        v.attr = mark.attr;
        v.lineDrawing = mark.lineDrawing == 0 && v.lineDrawing == 0 ? 0 : -1;
    }
    v.row = mark.row;
    v.col = mark.col;
}

// The model's rows the terminal shows: all, or 1 to 24 on a terminal of 24.
int shownRows(const TerminalView& v) { return v.height > 0 ? std::min(v.height, screenRows) : screenRows; }

// The changed cells and the cursor's way to (row, col).
void drawCells(const ScreenModel& m, TerminalView& v, int row, int col, std::string& out)
{
    CursorMark mark;
    mark.row = row;
    mark.col = col;
    noteCursor(v, out, mark);
    for (int r = 1; r <= shownRows(v); ++r) diffRow(m, v, r, out, mark);
    returnCursor(v, mark, out);
}

void clearTerminal(TerminalView& v, std::string& out)
{
    out += "\x1b[m\x1b[H\x1b[2J";
    v.attr = defaultAttr;
    v.row = 1;
    v.col = 1;
    for (auto& r : v.cells) r.fill(Cell{});
}

// New rows come in blank in the default colours whether or not the terminal
// fills them with the current background; the diff then paints them.
void scrollWindow(TerminalView& v, int n, std::string& out)
{
    setAttr(v, defaultAttr, out);
    out += "\x1b[1;24r\x1b[24H";
    out.append(static_cast<std::size_t>(n), '\n');
    out += "\x1b[r";  // also homes the cursor
    for (int r = 0; r < windowRows; ++r)
        v.cells[r] = r + n < windowRows ? v.cells[r + n] : std::array<Cell, screenCols>{};
    v.row = 1;
    v.col = 1;
}

void setCursorMode(TerminalView& v, int mode, std::string& out)
{
    if (mode == hiddenMode) {
        if (v.cursorMode != hiddenMode) out += "\x1b[?25l";
        v.cursorMode = hiddenMode;
        return;
    }
    int shape = mode == blockMode ? blockShape : underlineShape;
    if (v.cursorShape != shape) out += "\x1b[" + std::to_string(shape) + " q";
    if (v.cursorMode <= hiddenMode) out += "\x1b[?25h";
    v.cursorShape = shape;
    v.cursorMode = mode;
}

int cursorModeFor(const ScreenModel& m)
{
    switch (m.entryCursor) {
    case EntryCursor::underline: return underlineMode;
    case EntryCursor::halfBlock: return blockMode;
    case EntryCursor::none: break;
    }
    return m.cursorVisible ? underlineMode : hiddenMode;
}

// The notice, broken into pieces as wide as the terminal so that none of
// it is lost without autowrap. The view stays invalid: once the terminal
// is large enough the model is drawn in full.
void showTooSmallNotice(TerminalView& v, std::string& out)
{
    v.valid = false;
    if (v.noticeWidth == v.width && v.noticeHeight == v.height) return;
    clearTerminal(v, out);
    setLineDrawing(v, false, out);
    std::string notice = "Terminal too small: tarvo needs 80x24, this one is " + std::to_string(v.width) +
                         "x" + std::to_string(v.height);
    const std::size_t width = v.width > 0 ? static_cast<std::size_t>(v.width) : notice.size();
    const int rows = v.height > 0 ? v.height : 1;
    int row = 1;
    for (std::size_t at = 0; at < notice.size() && row <= rows; at += width, ++row)
        out += absoluteMove(row, 1) + notice.substr(at, width);
    v.row = v.col = 0;
    v.cursorMode = -1;
    setCursorMode(v, hiddenMode, out);
    v.noticeWidth = v.width;
    v.noticeHeight = v.height;
}

void prepareView(ScreenModel& m, TerminalView& v, std::string& out)
{
    if (!v.valid) {
        clearTerminal(v, out);
        v.cursorMode = v.cursorShape = -1;
        v.noticeWidth = v.noticeHeight = 0;
        v.valid = true;
    } else if (m.scrollsPending > 0 && m.scrollsPending < windowRows) {
        scrollWindow(v, m.scrollsPending, out);
    }
    m.scrollsPending = 0;
}

}  // namespace

// A size the terminal did not report (0) is taken as large enough.
bool terminalTooSmall(const TerminalView& v)
{
    return (v.width > 0 && v.width < screenCols) || (v.height > 0 && v.height < smallestRows);
}

namespace {

// On a terminal of 24 rows a cursor on row 25 (where the plain output at
// the end of a run can go) brings rows 2 to 25 into view, as if the
// terminal had scrolled; the model itself stays as it is.
bool showsFromRowTwo(const ScreenModel& m, const TerminalView& v)
{
    return shownRows(v) < screenRows && m.row >= screenRows;
}

ScreenModel rowsFromTwo(const ScreenModel& m)
{
    ScreenModel shifted = m;
    std::copy(m.cells.begin() + 1, m.cells.end(), shifted.cells.begin());
    shifted.cells.back().fill(Cell{});
    shifted.row = m.row - 1;
    return shifted;
}

void drawModel(ScreenModel& model, TerminalView& view, std::string& out)
{
    prepareView(model, view, out);
    const int row = std::clamp(model.row, 1, shownRows(view));
    const int col = std::clamp(model.col, 1, screenCols);  // the pending column shows in column 80
    TerminalView direct = view;
    std::string directOut;
    drawCells(model, direct, row, col, directOut);
    // A cursor that moves and leaves other cells to change (an arrow key
    // with a status field) may be cheaper moved first and kept meanwhile.
    if (view.row > 0 && view.col > 0 && (view.row != row || view.col != col)) {
        TerminalView early = view;
        std::string earlyOut;
        moveTo(early, row, col, earlyOut);
        drawCells(model, early, row, col, earlyOut);
        if (earlyOut.size() < directOut.size()) {
            direct = early;
            directOut = std::move(earlyOut);
        }
    }
    view = direct;
    out += directOut;
    // Each frame ends outside the line-drawing set: the next key's echo
    // then never pays for leaving it, and a run cut short leaves no shell
    // drawing lines.
    setLineDrawing(view, false, out);
    setCursorMode(view, cursorModeFor(model), out);
}

}  // namespace

void renderFrame(ScreenModel& model, TerminalView& view, std::string& out)
{
    if (terminalTooSmall(view)) {
        model.scrollsPending = 0;
        showTooSmallNotice(view, out);
        return;
    }
    const bool shift = showsFromRowTwo(model, view);
    // While the terminal's rows are not the model's, the model's scrolls do
    // not apply to them: the changed cells are drawn instead.
    if (shift || view.rowsShifted) model.scrollsPending = 0;
    view.rowsShifted = shift;
    if (!shift) return drawModel(model, view, out);
    ScreenModel shown = rowsFromTwo(model);
    drawModel(shown, view, out);
}

const GlyphSet& utf8Glyphs()
{
    static const GlyphSet set = [] {
        GlyphSet g;
        for (int i = 0; i < 256; ++i) g.bytes[i] = cp437Utf8(static_cast<uint8_t>(i));
        return g;
    }();
    return set;
}

GlyphSet glyphsFor(const TerminalCharset& charset)
{
    GlyphSet g;
    const bool hasLineDrawing = !charset.enterLineDrawing.empty() && !charset.leaveLineDrawing.empty();
    const std::array<int, 128> drawn = lineDrawingBytes(hasLineDrawing ? charset.acsc : std::string());
    for (int i = 0; i < 256; ++i) {
        const auto ch = static_cast<uint8_t>(i);
        const int own = charset.localeByte[ch];
        const char key = cp437LineDrawingKey(ch);
        const int line = key != 0 ? drawn[static_cast<unsigned char>(key)] : -1;
        if (ch >= 0x20 && ch < 0x7F) {
            g.bytes[ch] = std::string(1, static_cast<char>(ch));
        } else if (ch != 0 && printableByte(own)) {
            g.bytes[ch] = std::string(1, static_cast<char>(own));
        } else if (line >= 0) {
            g.bytes[ch] = std::string(1, static_cast<char>(line));
            g.lineDrawing[ch] = true;
        } else {
            g.bytes[ch] = std::string(1, cp437NearestAscii(ch));
        }
    }
    if (std::find(g.lineDrawing.begin(), g.lineDrawing.end(), true) != g.lineDrawing.end()) {
        g.enterLineDrawing = charset.enterLineDrawing;
        g.leaveLineDrawing = charset.leaveLineDrawing;
        g.enableLineDrawing = charset.enableLineDrawing;
    }
    return g;
}

std::string terminalEnterSequence(const GlyphSet& glyphs)
{
    // Newline mode off, so that a line feed moves straight down.
    return "\x1b[?7l\x1b[20l\x1b[?25l\x1b[m" + glyphs.enableLineDrawing;
}

std::string terminalLeaveSequence(const GlyphSet& glyphs)
{
    // Resetting the scroll region homes the cursor, so it is saved around it.
    return "\x1b[m" + glyphs.leaveLineDrawing + "\x1b[?7h\x1b[0 q\x1b[?25h\x1b" "7\x1b[r\x1b" "8";
}
