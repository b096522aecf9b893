// Prompted entry of one line: the small line editor with its keys, the
// redraw of the line from its start cell, the break, and the retry of
// lines that do not convert.
#include "console/line_entry.h"

#include <optional>
#include <utility>
#include <vector>

#include "console/console.h"
#include "radiogram/conversion.h"
#include "console/fatal.h"
#include "screen/keys.h"

namespace {

constexpr std::size_t typeAheadGroup = 16;

struct EntryLine {
    std::string text;
    std::size_t pos = 0;
    bool insert = false;
};

// Where the line is shown. Segment 0 runs from the start cell to column 80
// (it is empty when the start is the pending column); every further segment
// is a whole row. When a new segment makes the window scroll, the rows of
// the earlier ones move up with it, so the line stays drawn from its start.
struct EntryView {
    int startCol = 1;
    std::vector<int> rows;
    std::size_t drawn = 0;  // cells that showed characters after the last redraw
};

struct CellPlace {
    std::size_t segment;
    int col;
};

CellPlace placeOf(const EntryView& view, std::size_t index)
{
    auto first = static_cast<std::size_t>(pendingCol - view.startCol);
    if (index < first) return {0, view.startCol + static_cast<int>(index)};
    index -= first;
    return {1 + index / screenCols, 1 + static_cast<int>(index % screenCols)};
}

// The next row by the writing rule: on rows 24 and 25 the window scrolls.
void addSegment(EntryView& view, ScreenModel& m)
{
    int last = view.rows.back();
    if (last < windowRows) {
        view.rows.push_back(last + 1);
        return;
    }
    placeCursor(m, windowRows, 1);
    lineEnd(m);
    for (int& row : view.rows)
        if (row <= windowRows) --row;
    view.rows.push_back(windowRows);
}

// Adds the rows the cell of line index `index` needs; gives its place.
CellPlace reachLineCell(EntryView& view, ScreenModel& m, std::size_t index)
{
    CellPlace place = placeOf(view, index);
    while (view.rows.size() <= place.segment) addSegment(view, m);
    return place;
}

// A line is at most five rows, so its rows never leave the window; a cell
// on a row that did would change nothing.
void putLineCell(EntryView& view, ScreenModel& m, std::size_t index, uint8_t ch)
{
    CellPlace place = reachLineCell(view, m, index);
    putCell(m, view.rows[place.segment], place.col, ch);
}

// Shows the line from its start cell, blanks what was removed from its end
// and puts the cursor on the cell of the edit position.
void drawLine(Run& run, EntryView& view, const EntryLine& line)
{
    ScreenModel& m = screenModel(run);
    (void)reachLineCell(view, m, line.text.size());  // the cursor may stand just past the end
    for (std::size_t i = 0; i < line.text.size(); ++i)
        putLineCell(view, m, i, static_cast<uint8_t>(line.text[i]));
    for (std::size_t i = line.text.size(); i < view.drawn; ++i) putLineCell(view, m, i, ' ');
    view.drawn = line.text.size();
    CellPlace cursor = placeOf(view, line.pos);
    placeCursor(m, view.rows[cursor.segment], cursor.col);
    setEntryCursor(m, line.insert ? EntryCursor::halfBlock : EntryCursor::underline);
}

// Control codes are editing keys or refused, never typed: an answer goes
// into the message file or the record's lines, where they would act.
bool isTypeable(Key key)
{
    return key.kind == Key::character && !isControlCode(key.code);
}

bool isWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Types the characters at the edit position in the current mode; refused
// as a whole when the line would grow beyond its limit.
[[nodiscard]] bool typeChars(EntryLine& line, std::string_view chars)
{
    EntryLine result = line;
    for (char c : chars) {
        if (result.pos < result.text.size() && !result.insert)
            result.text[result.pos] = c;
        else
            result.text.insert(result.pos, 1, c);
        ++result.pos;
    }
    if (result.text.size() > entryLineLimit) return false;
    line = std::move(result);
    return true;
}

// The first character key and those typed ahead behind it, up to a group
// of 16; a key of another kind is held back for the next round.
struct HeldKey {
    bool present = false;
    Key key{};
};

std::string takeTypedGroup(Run& run, Key first, HeldKey& held)
{
    std::string group(1, static_cast<char>(first.code));
    while (group.size() < typeAheadGroup) {
        std::optional<Key> next = takeWaitingKey(run);
        if (!next) break;
        if (!isTypeable(*next)) {
            held = {true, *next};
            break;
        }
        group += static_cast<char>(next->code);
    }
    return group;
}

enum class Action {
    none, accept, breakEntry, refuse, backspace, del, left, right, home, end,
    wordLeft, wordRight, eraseToEnd, eraseLine, toggleInsert, tab, toggleLegend, lineFeed,
};

Action actionForCharacter(uint8_t code)
{
    switch (code) {
    case ascii::ctrl('B'): return Action::wordLeft;
    case ascii::ctrl('C'): return Action::breakEntry;
    case ascii::ctrl('E'): return Action::eraseToEnd;
    case ascii::ctrl('F'): return Action::wordRight;
    case ascii::backspace: return Action::backspace;
    case ascii::tab: return Action::tab;
    case ascii::lineFeed: return Action::lineFeed;
    case ascii::home: return Action::home;
    case ascii::carriageReturn: return Action::accept;
    case ascii::ctrl('N'): return Action::end;
    case ascii::ctrl('R'): return Action::toggleInsert;
    case ascii::ctrl('T'): return Action::toggleLegend;
    case ascii::ctrl('U'): case ascii::escape: return Action::eraseLine;
    case ascii::cursorRight: return Action::right;
    case ascii::cursorLeft: return Action::left;
    default: return Action::refuse;
    }
}

Action actionForExtended(uint8_t code)
{
    if ((code >= scan::f1 && code < scan::f1 + 10) || code == scan::f11 || code == scan::f12) return Action::none;
    switch (code) {
    case scan::left: return Action::left;
    case scan::right: return Action::right;
    case scan::home: return Action::home;
    case scan::end: return Action::end;
    case scan::ctrlLeft: return Action::wordLeft;
    case scan::ctrlRight: return Action::wordRight;
    case scan::ctrlEnd: return Action::eraseToEnd;
    case scan::ins: return Action::toggleInsert;
    case scan::del: return Action::del;
    default: return Action::refuse;
    }
}

Action actionFor(Key key)
{
    switch (key.kind) {
    case Key::character: return actionForCharacter(key.code);
    case Key::extended: return actionForExtended(key.code);
    case Key::ctrlBreak: return Action::breakEntry;
    }
    return Action::refuse;
}

void moveWordLeft(EntryLine& line)
{
    while (line.pos > 0 && !isWordChar(line.text[line.pos - 1])) --line.pos;
    while (line.pos > 0 && isWordChar(line.text[line.pos - 1])) --line.pos;
}

void moveWordRight(EntryLine& line)
{
    while (line.pos < line.text.size() && isWordChar(line.text[line.pos])) ++line.pos;
    while (line.pos < line.text.size() && !isWordChar(line.text[line.pos])) ++line.pos;
}

void backspace(EntryLine& line)
{
    if (line.pos > 0) {
        line.text.erase(--line.pos, 1);
    } else if (!line.text.empty()) {
        line.text.erase(0, 1);
    }
}

// Applies an editing action; false when it is refused and nothing changed.
[[nodiscard]] bool applyEdit(Run& run, EntryLine& line, Action action)
{
    switch (action) {
    case Action::backspace: backspace(line); return true;
    case Action::del:
        if (line.pos < line.text.size()) line.text.erase(line.pos, 1);
        return true;
    case Action::tab: return typeChars(line, std::string(8 - line.pos % 8, ' '));
    case Action::toggleInsert: line.insert = !line.insert; return true;
    case Action::toggleLegend: setLegend(screenModel(run), !screenModel(run).legendOn); return true;
    case Action::none: return true;
    default: break;
    }
    // Every remaining action leaves insert mode, unless it is refused.
    EntryLine result = line;
    result.insert = false;
    switch (action) {
    case Action::left: if (result.pos > 0) --result.pos; break;
    case Action::right:
        if (result.pos == result.text.size()) {
            if (!typeChars(result, " ")) return false;
        } else {
            ++result.pos;
        }
        break;
    case Action::home: result.pos = 0; break;
    case Action::end: result.pos = result.text.size(); break;
    case Action::wordLeft: moveWordLeft(result); break;
    case Action::wordRight: moveWordRight(result); break;
    case Action::eraseToEnd: result.text.erase(result.pos); break;
    case Action::eraseLine: result = EntryLine{}; break;
    case Action::lineFeed: break;
    default: return false;
    }
    line = std::move(result);
    return true;
}

void breakEntry(Run& run, EntryView& view, EntryLine& line)
{
    line.pos = line.text.size();
    drawLine(run, view, line);
    discardTypeAhead(run);
    setEntryCursor(screenModel(run), EntryCursor::none);
    writeText(run, "*Break*");
    breakProgram(run);
}

// One attempt: edits a line from the cursor until carriage return, or
// until the run ends (the break, the input gone). The line starts holding
// `kept`, the cursor at its end: carriage return as the first key keeps
// it, a character typed first replaces it, an editing key edits it.
std::string readEntryLine(Run& run, std::string_view kept = {})
{
    ScreenModel& m = screenModel(run);
    EntryView view{m.col, {m.row}, 0};
    const std::string_view start = kept.substr(0, entryLineLimit);
    EntryLine line{std::string(start), start.size(), false};
    bool firstKey = !line.text.empty();
    drawLine(run, view, line);
    HeldKey held;
    for (;;) {
        Key key = held.present ? held.key : waitKey(run);
        if (runEnding(run)) return {};
        held.present = false;
        bool done = true;
        if (firstKey && isTypeable(key)) line = EntryLine{};
        firstKey = false;
        if (isTypeable(key)) {
            done = typeChars(line, takeTypedGroup(run, key, held));
        } else {
            Action action = actionFor(key);
            if (action == Action::breakEntry) {
                breakEntry(run, view, line);
                return {};
            }
            if (action == Action::accept) break;
            done = applyEdit(run, line, action);
        }
        if (!done) beep(run);
        drawLine(run, view, line);
    }
    setEntryCursor(m, EntryCursor::none);
    lineEnd(m);
    return line.text;
}

void reportFailure(Run& run, NumberFailure failure)
{
    lineEnd(screenModel(run));
    if (failure == NumberFailure::overflow) writeLine(run, "Overflow");
    if (failure == NumberFailure::typeMismatch) writeLine(run, "Type mismatch");
    writeLine(run, "Redo from start");
}

}  // namespace

std::string promptLine(Run& run, std::string_view kept)
{
    for (;;) {
        std::optional<std::string> value = convertText(readEntryLine(run, kept));
        if (runEnding(run)) return {};
        if (value) return *value;
        reportFailure(run, NumberFailure::redo);
        kept = {};  // a new attempt starts empty
    }
}

float promptNumber(Run& run, std::string_view kept)
{
    for (;;) {
        NumberConversion number = convertNumber(readEntryLine(run, kept));
        if (runEnding(run)) return 0;
        if (number.failure == NumberFailure::none) return number.value;
        reportFailure(run, number.failure);
        kept = {};
    }
}

std::string keptEntryText(std::string_view value)
{
    const bool plain = value.find(',') == std::string_view::npos && value.find('"') == std::string_view::npos &&
                       (value.empty() || (value.front() != ' ' && value.back() != ' '));
    return plain ? std::string(value) : "\"" + std::string(value) + "\"";
}
