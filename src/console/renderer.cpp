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
//   ESC[2J, ESC[K           clear the screen, clear the rest of a row
//   ESC[1;24r ESC[24H LF.. ESC[r   scroll rows 1-24 inside a scroll region
//   ESC7, ESC8              keep the cursor while the scroll region is reset
// Cell bytes reach the terminal only as their code page 437 glyphs in UTF-8,
// so nothing stored on the screen can act as a control byte.
#include "console/renderer.h"

#include <algorithm>
#include <optional>

#include "console/cp437.h"

namespace {

constexpr uint8_t defaultAttr = 0x07;  // light grey on black: SGR 0
constexpr int hiddenMode = 0, underlineMode = 1, blockMode = 2;
constexpr int underlineShape = 4, blockShape = 2;  // steady DECSCUSR styles
// Below this many changed cells in a blank row tail, writing blanks is cheaper.
constexpr int minCellsForErase = 3;

const std::string& glyph(uint8_t ch)
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i) t[i] = cp437Utf8(static_cast<uint8_t>(i));
        return t;
    }();
    return table[ch];
}

bool isBlank(uint8_t ch) { return ch == ' ' || ch == 0; }

bool isDefaultBlank(Cell c) { return isBlank(c.ch) && c.attr == defaultAttr; }

// Character 0 and the blank show the same glyph.
bool sameLook(Cell a, Cell b)
{
    return a.attr == b.attr && (a.ch == b.ch || (isBlank(a.ch) && isBlank(b.ch)));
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
        if (cell.attr != v.attr) return std::nullopt;
        s += glyph(cell.ch);
        if (s.size() >= limit) return std::nullopt;
    }
    return s;
}

std::string horizontalMove(const TerminalView& v, int row, int from, int to)
{
    if (from == to) return {};
    if (to < from) return csi(from - to, 'D');
    std::string forward = csi(to - from, 'C');
    return rewrite(v, row, from, to, forward.size()).value_or(forward);
}

void keepShorter(std::string& best, std::string candidate)
{
    if (candidate.size() < best.size()) best = std::move(candidate);
}

// The cheapest way from the known part of the cursor position to (row, col).
void moveTo(TerminalView& v, int row, int col, std::string& out)
{
    if (v.row == row && v.col == col) return;
    std::string best = absoluteMove(row, col);
    if (v.row > 0) {
        std::string vertical;
        if (row > v.row) vertical = csi(row - v.row, 'B');
        if (row < v.row) vertical = csi(v.row - row, 'A');
        if (v.col > 0) keepShorter(best, vertical + horizontalMove(v, row, v.col, col));
        keepShorter(best, "\r" + vertical + horizontalMove(v, row, 1, col));
    }
    out += best;
    v.row = row;
    v.col = col;
}

void writeCell(TerminalView& v, int row, int col, Cell cell, std::string& out)
{
    moveTo(v, row, col, out);
    setAttr(v, cell.attr, out);
    out += glyph(cell.ch);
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

void diffRow(const ScreenModel& m, TerminalView& v, int row, std::string& out)
{
    const int tail = blankTailStart(m, row);
    for (int c = 1; c <= screenCols; ++c) {
        const Cell& want = m.cells[row - 1][c - 1];
        if (sameLook(want, v.cells[row - 1][c - 1])) continue;
        if (c >= tail && changedCells(m, v, row, c) >= minCellsForErase) {
            eraseRowFrom(v, row, c, out);
            return;
        }
        writeCell(v, row, c, want, out);
    }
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

// A size the terminal did not report (0) is taken as large enough.
bool tooSmall(const TerminalView& v)
{
    return (v.width > 0 && v.width < screenCols) || (v.height > 0 && v.height < screenRows);
}

// The notice, broken into pieces as wide as the terminal so that none of
// it is lost without autowrap. The view stays invalid: once the terminal
// is large enough the model is drawn in full.
void showTooSmallNotice(TerminalView& v, std::string& out)
{
    v.valid = false;
    if (v.noticeWidth == v.width && v.noticeHeight == v.height) return;
    clearTerminal(v, out);
    std::string notice = "Terminal too small: tarvo needs 80x25, this one is " + std::to_string(v.width) +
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

void renderFrame(ScreenModel& model, TerminalView& view, std::string& out)
{
    if (tooSmall(view)) {
        model.scrollsPending = 0;
        showTooSmallNotice(view, out);
        return;
    }
    prepareView(model, view, out);
    for (int r = 1; r <= screenRows; ++r) diffRow(model, view, r, out);
    int row = std::clamp(model.row, 1, screenRows);
    int col = std::clamp(model.col, 1, screenCols);  // the pending column shows in column 80
    moveTo(view, row, col, out);
    setCursorMode(view, cursorModeFor(model), out);
}

std::string terminalEnterSequence()
{
    return "\x1b[?7l\x1b[?25l\x1b[m";
}

std::string terminalLeaveSequence()
{
    // Resetting the scroll region homes the cursor, so it is saved around it.
    return "\x1b[m\x1b[?7h\x1b[0 q\x1b[?25h\x1b" "7\x1b[r\x1b" "8";
}
