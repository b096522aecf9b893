// The tone queue: tones sound one after another on a background thread
// while the program goes on. Synthesis is a pure function.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr double toneStepSeconds = 2048.0 / 1193180.0;
// The rate at which tones are played on the sound device.
inline constexpr int soundSampleRate = 48000;
// Peak value of a synthesised square wave (a quarter of full scale).
inline constexpr int16_t toneAmplitude = 8192;

struct Tone {
    int frequency = 0;  // 0 is a silent pause
    int steps = 0;      // length in steps of toneStepSeconds
};

// Steps of a tone lasting `duration` clock ticks (1/18.2 s), 0 for none.
int toneSteps(float duration);

// Square-wave samples (signed 16 bit, mono) for the tones, back to back.
std::vector<int16_t> synthesizeTones(const std::vector<Tone>& tones, int sampleRate);

// True when a sound device could be opened (tried once, lazily); always
// true while tones are recorded for tests.
bool soundAvailable();
// Queues a tone; first waits until the caller is at most about two tones
// ahead of what is heard.
void queueTone(Tone tone);
// Silences the tone sounding and drops the queued ones.
void stopTones();
// Waits until every queued tone has finished.
void waitTonesFinished();

// For tests: no device, every queued tone is recorded instead of played.
// Closes a device that is open.
void useRecordingSound();
std::vector<Tone>& recordedTones();
// For tests: plays through the named ALSA device ("default" unless chosen),
// opened on the next use. Closes a device that is open and ends recording.
void useSoundDevice(const char* name);
