// The start of a run: the title screen with the block-letter logo and the
// notices, and the warning that the program trusts the system date and time.
#include "shell/startup.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "screen/keys.h"

namespace {

constexpr uint8_t fullBlock = 0xDB;
constexpr uint8_t lowerHalf = 0xDC;
constexpr uint8_t upperHalf = 0xDF;
constexpr char escape = ascii::escape;

// The logo as a picture: '#' full block, ',' lower half, '`' upper half.
// Every row starts with ten blanks so that the letters begin in column 11.
constexpr std::array<std::string_view, 5> logoPicture = {
    "          #######  ,###,  ######,  ##   ##  ,#####,",
    "            ###   ##   ## ##   ##  ##   ##  ##   ##",
    "            ###   ####### ######`  ##   ##  ##   ##",
    "            ###   ##   ## ##  `#,  `##,##`  ##   ##",
    "            ###   ##   ## ##   ##    `#`    `#####`",
};

// The distribution notice, written one text after the other; each text is
// longer than what the one before leaves of its row, so each gets a row.
constexpr std::array<std::string_view, 5> distributionNotice = {
    " This program is free for use by licensed amateur radio operators and ",
    " may be copied and shared with others as long as no part of it is changed",
    " and the copies are given away at no charge, for amateur use only.  It ",
    " may not be sold, bundled with a product for sale or used for business",
    " purposes of any kind.  73, and enjoy! ",
};

std::string logoRow(std::string_view picture)
{
    std::string row;
    for (char ch : picture) {
        switch (ch) {
        case '#': row += static_cast<char>(fullBlock); break;
        case ',': row += static_cast<char>(lowerHalf); break;
        case '`': row += static_cast<char>(upperHalf); break;
        default: row += ch; break;
        }
    }
    return row;
}

}  // namespace

void showTitleScreen(Run& run)
{
    clearScreen(run);
    moveCursor(run, 4, 1, 0);
    for (std::string_view picture : logoPicture) writeLine(run, logoRow(picture));
    moveCursor(run, 12, 22);
    writeText(run, "Tarvo Message Editor v1.1");
    moveCursor(run, 14, 22);
    writeText(run, "Copyright (c) Tarvo Software.  All rights reserved.");
    moveCursor(run, 15, 25);
    writeLine(run, "Send comments and reports to Tarvo Software.");
    moveCursor(run, 18, 1);
    for (std::string_view text : distributionNotice) writeText(run, text);
    writeLine(run, "");
    moveCursor(run, 23, 1);
    writeLine(run, "Press any key to continue");
    (void)readKey(run);
}

bool confirmDateTime(Run& run)
{
    clearScreen(run);
    moveCursor(run, 10, 5);
    writeLine(run, "If you have not set your DOS DATE/TIME, press 'ESC' to exit to DOS");
    moveCursor(run, 12, 30);
    writeLine(run, "or press any key to continue.");
    const std::string key = readKey(run);
    return key != std::string(1, escape) && !runEnding(run);
}
