#include "console/console.h"

#include "console/fatal.h"
#include "edges/sound.h"

namespace {

constexpr std::string_view illegalFunctionCall = "Illegal function call";

std::string extendedText(uint8_t scanCode)
{
    return std::string{'\0', static_cast<char>(scanCode)};
}

// The input has gone or a signal arrived: nothing more can be typed.
[[noreturn]] void endForInput(InputStatus input)
{
    endProgram(exitStatusFor(input));
}

}  // namespace

void clearScreen()
{
    clearModel(screenModel());
}

void moveCursor(int row, int col)
{
    ScreenModel& m = screenModel();
    if (row < 1 || row > screenRows || col < 1 || col > screenCols) fatalError(illegalFunctionCall);
    if (row == screenRows && m.legendOn) fatalError(illegalFunctionCall);
    placeCursor(m, row, col);
}

void moveCursor(int row, int col, int visibility)
{
    if (visibility != 0 && visibility != 1) fatalError(illegalFunctionCall);
    moveCursor(row, col);
    setCursorVisible(screenModel(), visibility == 1);
}

void setColors(int foreground, int background)
{
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        fatalError(illegalFunctionCall);
    setModelColors(screenModel(), foreground, background);
}

void writeText(std::string_view text)
{
    ScreenModel& m = screenModel();
    applyRoomRule(m, text.size());
    for (char ch : text) {
        if (ch == ascii::bell)
            beep();
        else
            writeModelChar(m, static_cast<uint8_t>(ch));
    }
}

void writeLine(std::string_view text)
{
    writeText(text);
    lineEnd(screenModel());
}

void writeNumberLine(float value)
{
    writeLine(numberText(value) + " ");
}

void writeGlyphLine(std::string_view text)
{
    ScreenModel& m = screenModel();
    applyRoomRule(m, text.size());
    for (char ch : text) writeGlyph(m, static_cast<uint8_t>(ch));
    lineEnd(m);
}

Key waitKey()
{
    KeyRead read = nextKey(true);
    if (!read.key) endForInput(read.input);
    return *read.key;
}

std::optional<Key> takeWaitingKey()
{
    KeyRead read = nextKey(false);
    if (read.input != inputOpen) endForInput(read.input);
    return read.key;
}

void waitUntilKeyWaiting()
{
    if (InputStatus input = waitForQueuedKey(); input != inputOpen) endForInput(input);
}

void discardTypeAhead()
{
    if (InputStatus input = dropTypeAhead(); input != inputOpen) endForInput(input);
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
    waitTonesFinished();
    ringTerminalBell();
    ++consoleStats().bells;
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
    ++consoleStats().errorTones;
    if (!soundAvailable()) {
        // Without a sound device the chirp is one terminal bell.
        ringTerminalBell();
        return;
    }
    for (int frequency = 440; frequency <= 2000; frequency += 100) playTone(frequency, 0.06f);
}

std::string currentDate() { return dateText(clockNow()); }
std::string currentTime() { return timeText(clockNow()); }
