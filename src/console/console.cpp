#include "console/console.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/fatal.h"
#include "edges/sound.h"

namespace {

constexpr std::string_view illegalFunctionCall = "Illegal function call";

std::timespec systemClock()
{
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

// Until a terminal or a test installs its own, the console has no keys.
ConsoleIo defaultIo()
{
    return ConsoleIo{
        [](std::deque<Key>&, bool) { return false; },
        [](ScreenModel&) {},
        [] {},
        systemClock,
    };
}

struct ConsoleState {
    ScreenModel model;
    std::deque<Key> keys;
    ConsoleIo io = defaultIo();
    ConsoleStats stats;
};

ConsoleState& console()
{
    static ConsoleState state;
    return state;
}

// Fetches what has arrived; with `wait`, at least one key. A terminal that
// has gone ends the run: nothing more can be typed.
void fetchKeys(bool wait)
{
    ConsoleState& c = console();
    if (wait) c.io.present(c.model);
    if (!c.io.readKeys(c.keys, wait)) endRunAbruptly(exitFatal);
}

std::string fixedForm(const std::string& d, int e)
{
    int n = static_cast<int>(d.size());
    int p = n + e;
    if (p <= 0) return "." + std::string(-p, '0') + d;
    if (e >= 0) return d + std::string(e, '0');
    return d.substr(0, p) + "." + d.substr(p);
}

std::string exponentForm(const std::string& d, int e)
{
    int shown = e + static_cast<int>(d.size()) - 1;
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    std::string text = d.substr(0, 1);
    if (d.size() > 1) text += "." + d.substr(1);
    return text + exponent;
}

std::string extendedText(uint8_t scanCode)
{
    return std::string{'\0', static_cast<char>(scanCode)};
}

}  // namespace

void installConsoleIo(ConsoleIo io)
{
    console().io = std::move(io);
}

void resetConsole()
{
    ConsoleState& c = console();
    c.model = makeScreenModel();
    c.keys.clear();
    c.stats = {};
}

ScreenModel& screenModel() { return console().model; }
ConsoleStats& consoleStats() { return console().stats; }

void clearScreen()
{
    clearModel(console().model);
}

void moveCursor(int row, int col)
{
    ScreenModel& m = console().model;
    if (row < 1 || row > screenRows || col < 1 || col > screenCols) fatalError(illegalFunctionCall);
    if (row == screenRows && m.legendOn) fatalError(illegalFunctionCall);
    m.row = row;
    m.col = col;
}

void moveCursor(int row, int col, int visibility)
{
    if (visibility != 0 && visibility != 1) fatalError(illegalFunctionCall);
    moveCursor(row, col);
    console().model.cursorVisible = visibility == 1;
}

void setColors(int foreground, int background)
{
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        fatalError(illegalFunctionCall);
    ScreenModel& m = console().model;
    m.foreground = foreground;
    m.background = background;
    m.attr = attributeFor(foreground, background);
}

void writeText(std::string_view text)
{
    ScreenModel& m = console().model;
    applyRoomRule(m, text.size());
    for (char ch : text) {
        if (ch == 7)
            beep();
        else
            writeModelChar(m, static_cast<uint8_t>(ch));
    }
}

void writeLine(std::string_view text)
{
    writeText(text);
    lineEnd(console().model);
}

void writeNumberLine(float value)
{
    writeLine(numberText(value) + " ");
}

void writeGlyphLine(std::string_view text)
{
    ScreenModel& m = console().model;
    applyRoomRule(m, text.size());
    for (char ch : text) {
        if (m.col == pendingCol) lineEnd(m);
        cellAt(m, m.row, m.col) = Cell{static_cast<uint8_t>(ch), m.attr};
        ++m.col;
    }
    lineEnd(m);
}

void presentScreen()
{
    ConsoleState& c = console();
    c.io.present(c.model);
}

Key waitKey()
{
    ConsoleState& c = console();
    while (c.keys.empty()) fetchKeys(true);
    Key key = c.keys.front();
    c.keys.pop_front();
    return key;
}

std::optional<Key> takeWaitingKey()
{
    ConsoleState& c = console();
    if (c.keys.empty()) fetchKeys(false);
    if (c.keys.empty()) return std::nullopt;
    Key key = c.keys.front();
    c.keys.pop_front();
    return key;
}

void waitUntilKeyWaiting()
{
    while (console().keys.empty()) fetchKeys(true);
}

void discardTypeAhead()
{
    ConsoleState& c = console();
    fetchKeys(false);
    c.keys.clear();
}

std::string readKey()
{
    Key key = waitKey();
    if (key.kind == Key::character) return std::string(1, static_cast<char>(key.code));
    return std::string(1, '\0');
}

std::string pollKey()
{
    while (std::optional<Key> key = takeWaitingKey()) {
        if (key->kind == Key::character) return std::string(1, static_cast<char>(key->code));
        if (key->kind == Key::extended) return extendedText(key->code);
    }
    return {};
}

void beep()
{
    ConsoleState& c = console();
    waitTonesFinished();
    c.io.present(c.model);
    c.io.bell();
    ++c.stats.bells;
}

void playTone(int frequency, float duration)
{
    if (frequency != 0 && (frequency < 37 || frequency > 32767)) fatalError(illegalFunctionCall);
    if (!(duration >= 0 && duration <= 65535)) fatalError(illegalFunctionCall);
    if (duration == 0) {
        stopTones();
        return;
    }
    int steps = toneSteps(duration);
    if (steps == 0) return;
    presentScreen();
    queueTone(Tone{frequency, steps});
}

void playErrorTone()
{
    ConsoleState& c = console();
    ++c.stats.errorTones;
    if (!soundAvailable()) {
        // Without a sound device the chirp is one terminal bell.
        c.io.present(c.model);
        c.io.bell();
        return;
    }
    for (int frequency = 440; frequency <= 2000; frequency += 100) playTone(frequency, 0.06f);
}

std::timespec clockNow() { return console().io.now(); }
std::string currentDate() { return dateText(clockNow()); }
std::string currentTime() { return timeText(clockNow()); }

std::string dateText(std::timespec now)
{
    std::tm utc{};
    std::time_t seconds = now.tv_sec;
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900);
    return buffer;
}

// The hour is not wrapped: the last half second of a day reads 24:00:00,
// on the date of that same instant.
std::string timeText(std::timespec now)
{
    long long secondOfDay = ((now.tv_sec % 86400) + 86400) % 86400;
    if (now.tv_nsec >= 500000000) ++secondOfDay;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", secondOfDay / 3600, secondOfDay / 60 % 60,
                  secondOfDay % 60);
    return buffer;
}

int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

std::string numberText(float value)
{
    if (value == 0) return " 0";
    std::string text = value < 0 ? "-" : " ";

    // The exact decimal expansion of the single-precision value, then seven
    // significant digits, a half rounding up.
    char expansion[64];
    std::snprintf(expansion, sizeof expansion, "%.40e", std::fabs(static_cast<double>(value)));
    std::string digits{expansion[0]};
    digits.append(expansion + 2, 7);
    int exponent10 = std::atoi(std::strchr(expansion, 'e') + 1);
    long mantissa = std::atol(digits.substr(0, 7).c_str());
    if (digits[7] >= '5') ++mantissa;
    if (mantissa == 10000000) {
        mantissa = 1000000;
        ++exponent10;
    }
    std::string d = std::to_string(mantissa);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    int n = static_cast<int>(d.size());
    int e = exponent10 - n + 1;  // the magnitude is d x 10^e
    return text + (std::abs(e) <= 7 && n + e <= 7 ? fixedForm(d, e) : exponentForm(d, e));
}
