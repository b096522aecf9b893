/*
 * Converts tone durations to step counts and keeps queued tones in one shared list.
 */
#include "console/sound.h"

#include <cmath>

int toneSteps(float duration)
{
    long n = std::lround(duration * 22.0);
    if (n > 65535) n = 65535;
    // Adds half again: a duration of 10 gives 220, then 330 steps. Above 43690 the sum is capped.
    long steps = n + n / 2;
    return static_cast<int>(steps > 65535 ? 65535 : steps);
}

std::vector<int16_t> synthesizeTones(const std::vector<Tone>&, int) { return {}; }
bool soundAvailable() { return false; }
void queueTone(Tone tone) { recordedTones().push_back(tone); }
void stopTones() {}
void waitTonesFinished() {}
void useRecordingSound() {}
std::vector<Tone>& recordedTones()
{
    static std::vector<Tone> tones;
    return tones;
}
