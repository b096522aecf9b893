// The ARL list on the editor's screen: the arrows move the marker through
// the texts, carriage return takes one, ESC goes back with none.
#include "editor/arl_picker.h"

#include <string>

#include "console/console.h"
#include "radiogram/arl_table.h"
#include "screen/keys.h"

namespace {

constexpr int firstRow = 3;
constexpr int pageRows = 21;  // rows 3 to 23
constexpr int textCol = 3;
constexpr std::size_t textRoom = 78;
constexpr std::string_view heading = "ARL texts: arrows choose, C/R types it at the cursor, ESC goes back";

std::string shownEntry(const ArlText& text)
{
    std::string line = arlEntryLine(text);
    if (line.size() > textRoom) line.resize(textRoom);
    return line;
}

void drawPage(Run& run, std::size_t first)
{
    const auto texts = arlTexts();
    clearScreen(run);
    moveCursor(run, 1, 1);
    writeText(run, heading);
    for (std::size_t i = first; i < texts.size() && i < first + pageRows; ++i) {
        moveCursor(run, firstRow + static_cast<int>(i - first), textCol);
        writeText(run, shownEntry(texts[i]));
    }
}

void drawMarker(Run& run, std::size_t first, std::size_t chosen, char marker)
{
    moveCursor(run, firstRow + static_cast<int>(chosen - first), 1);
    writeText(run, std::string(1, marker));
}

}  // namespace

std::optional<int> pickArlText(Run& run)
{
    const auto texts = arlTexts();
    std::size_t chosen = 0, first = 0;
    drawPage(run, first);
    for (;;) {
        drawMarker(run, first, chosen, '>');
        const Key key = waitKey(run);
        const bool character = key.kind == Key::character;
        if (runEnding(run) || (character && key.code == ascii::escape)) return std::nullopt;
        if (character && key.code == ascii::carriageReturn) return texts[chosen].number;
        const bool up = key.kind == Key::extended && key.code == scan::up;
        const bool down = key.kind == Key::extended && key.code == scan::down;
        if (!up && !down) {
            playErrorTone(run);
            continue;
        }
        drawMarker(run, first, chosen, ' ');
        chosen = up ? (chosen == 0 ? texts.size() - 1 : chosen - 1) : (chosen + 1) % texts.size();
        const std::size_t page = chosen / pageRows * pageRows;
        if (page != first) drawPage(run, first = page);
    }
}
