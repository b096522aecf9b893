/*
 * Checks the arguments of each screen and sound call, then changes the run's screen model or tone
 * queue. A refused call goes to fatalError, which returns here, so the caller must look at
 * runEnding before it goes on. Key reads share one path: nextKey gives a key or the state of the
 * input, and an input that is no longer open decides the end of the run.
 */
#include "console/console.h"

#include "console/fatal.h"
#include "edges/sound.h"

namespace {

constexpr std::string_view illegalFunctionCall = "Illegal function call";

// Reports a call the console cannot carry out; the caller then returns.
void refuseCall(Run& run, std::source_location where = std::source_location::current())
{
    fatalError(run, illegalFunctionCall, where);
}

// Two characters, NUL and then the scan code, so that an extended key differs from any typed
// character.
std::string extendedText(uint8_t scanCode)
{
    return std::string{'\0', static_cast<char>(scanCode)};
}

}  // namespace

void clearScreen(Run& run)
{
    clearModel(screenModel(run));
}

void moveCursor(Run& run, int row, int col)
{
    ScreenModel& m = screenModel(run);
    // The bottom row cannot be addressed while the legend is on.
    if (row < 1 || row > screenRows || col < 1 || col > screenCols || (row == screenRows && m.legendOn))
        return refuseCall(run);
    placeCursor(m, row, col);
}

void moveCursor(Run& run, int row, int col, int visibility)
{
    // Checked before the move, so that a bad visibility leaves the cursor where it was.
    if (visibility != 0 && visibility != 1) return refuseCall(run);
    moveCursor(run, row, col);
    setCursorVisible(screenModel(run), visibility == 1);
}

void setColors(Run& run, int foreground, int background)
{
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        return refuseCall(run);
    setModelColors(screenModel(run), foreground, background);
}

void writeText(Run& run, std::string_view text)
{
    ScreenModel& m = screenModel(run);
    // The room rule is applied once, for the length of the whole text, before its first character
    // is written.
    applyRoomRule(m, text.size());
    for (char ch : text) {
        if (ch == ascii::bell)
            beep(run);
        else
            writeModelChar(m, static_cast<uint8_t>(ch));
    }
}

void writeLine(Run& run, std::string_view text)
{
    writeText(run, text);
    lineEnd(screenModel(run));
}

void writeNumberLine(Run& run, float value)
{
    writeLine(run, numberText(value) + " ");
}

void writeGlyphLine(Run& run, std::string_view text)
{
    ScreenModel& m = screenModel(run);
    applyRoomRule(m, text.size());
    for (char ch : text) writeGlyph(m, static_cast<uint8_t>(ch));
    lineEnd(m);
}

Key waitKey(Run& run)
{
    KeyRead read = nextKey(run, true);
    if (read.input != inputOpen) endForLostInput(run, read.input);
    return read.key.value_or(Key{});
}

std::optional<Key> takeWaitingKey(Run& run)
{
    KeyRead read = nextKey(run, false);
    if (read.input != inputOpen) endForLostInput(run, read.input);
    return read.key;
}

void waitUntilKeyWaiting(Run& run)
{
    if (InputStatus input = waitForQueuedKey(run); input != inputOpen) endForLostInput(run, input);
}

void discardTypeAhead(Run& run)
{
    if (InputStatus input = dropTypeAhead(run); input != inputOpen) endForLostInput(run, input);
}

std::string readKey(Run& run)
{
    Key key = waitKey(run);
    if (key.kind == Key::character) return std::string(1, static_cast<char>(key.code));
    // Every key that is not a character gives the same single NUL here; pollKey keeps the scan
    // code of an extended key.
    return std::string(1, '\0');
}

std::string pollKey(Run& run)
{
    // A key that is neither a character nor extended is taken and dropped, and the next one is
    // tried.
    while (std::optional<Key> key = takeWaitingKey(run)) {
        if (key->kind == Key::character) return std::string(1, static_cast<char>(key->code));
        if (key->kind == Key::extended) return extendedText(key->code);
    }
    return {};
}

void beep(Run& run)
{
    if (runEnding(run)) return;
    // Queued tones finish first, so the bell does not sound over them.
    waitTonesFinished(run.sound);
    ringTerminalBell(run);
    ++consoleStats(run).bells;
}

void playTone(Run& run, int frequency, float duration)
{
    if (runEnding(run)) return;
    // The range of `duration` is tested in negated form so that NaN, which fails every comparison,
    // is refused too. Frequency 0 is allowed although it lies below 37.
    if ((frequency != 0 && (frequency < 37 || frequency > 32767)) || !(duration >= 0 && duration <= 65535))
        return refuseCall(run);
    // A zero duration queues nothing and silences what is playing, whatever the valid frequency.
    if (duration == 0) {
        stopTones(run.sound);
        return;
    }
    int steps = toneSteps(duration);
    if (steps == 0) return;
    presentScreen(run);
    queueTone(run.sound, Tone{frequency, steps});
}

void playErrorTone(Run& run)
{
    if (runEnding(run)) return;
    ++consoleStats(run).errorTones;
    if (!soundAvailable(run.sound)) {
        // Without a sound device the chirp is one terminal bell.
        ringTerminalBell(run);
        return;
    }
    // Sixteen short tones, 440, 540 and so on up to 1940; the next, 2040, is past the bound.
    for (int frequency = 440; frequency <= 2000; frequency += 100) playTone(run, frequency, 0.06f);
}

// Date and time each read the clock, so a pair taken around midnight may not match; clockNow gives
// one reading for both.
std::string currentDate(Run& run) { return dateText(clockNow(run)); }
std::string currentTime(Run& run) { return timeText(clockNow(run)); }
