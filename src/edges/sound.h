// The tone queue: tones sound one after another on a background thread
// while the program goes on. Synthesis is a pure function.
#pragma once

#include <cstdint>
#include <memory>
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

// The queue, its sound thread and the loaded sound library; made on first use.
struct SoundState;

// The tone player of one run. Its sound thread starts with the first tone
// that is to be heard; destroying the record silences the device and ends
// and joins the thread. Records may follow one another in one process.
struct Sound {
    std::unique_ptr<SoundState> state;

    Sound();
    ~Sound();
    Sound(Sound&&) noexcept;
    Sound& operator=(Sound&&) noexcept;
};

// True when a sound device could be opened (tried once, lazily, by the
// sound thread: the first call waits for its answer); always true while
// tones are recorded for tests.
bool soundAvailable(Sound& sound);
// Queues a tone; first waits until the caller is at most about two tones
// ahead of what is heard.
void queueTone(Sound& sound, Tone tone);
// Silences the tone sounding and drops the queued ones.
void stopTones(Sound& sound);
// Waits until every queued tone has finished.
void waitTonesFinished(Sound& sound);

// For tests: no device, every queued tone is recorded instead of played.
// Closes a device that is open.
void useRecordingSound(Sound& sound);
std::vector<Tone>& recordedTones(Sound& sound);
// For tests: plays through the named ALSA device ("default" unless chosen),
// opened on the next use. Closes a device that is open and ends recording.
void useSoundDevice(Sound& sound, const char* name);
// For tests: the file the sound library is loaded from ("libasound.so.2"
// unless chosen) when a device is next opened. Closes a device that is open.
void useSoundLibrary(Sound& sound, const char* fileName);
