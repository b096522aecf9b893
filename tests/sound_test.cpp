// Tests of the tone queue: the step rule, the square-wave synthesis, the
// order of queued tones, the bell fallback without a device, and one run
// of the error chirp through a real ALSA device that writes to a file, two
// players one after another on that device, and the same bell when the
// sound library cannot be loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "support/scratch_dir.h"

namespace {

long long expectedSamples(long long steps, int rate) { return std::llround(steps * toneStepSeconds * rate); }

// Sign changes between neighbouring samples in [from, to).
int signChanges(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    int changes = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((samples[i] < 0) != (samples[i - 1] < 0)) ++changes;
    return changes;
}

// The frequency of a square-wave segment that starts with a half-wave: the
// mean half-wave length up to its last sign change. Good to a few percent
// even when the segment holds less than one period.
double segmentFrequency(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    int changes = 0;
    size_t lastChange = from;
    for (size_t i = from + 1; i < to; ++i) {
        if ((samples[i] < 0) == (samples[i - 1] < 0)) continue;
        ++changes;
        lastChange = i;
    }
    if (changes == 0) return 0;
    double halfWave = static_cast<double>(lastChange - from) / changes;
    return soundSampleRate / (2 * halfWave);
}

std::vector<Tone> errorChirp()
{
    std::vector<Tone> tones;
    for (int frequency = 440; frequency <= 2000; frequency += 100) tones.push_back({frequency, 1});
    return tones;
}

TEST(ToneStepsTest, DurationInTicksBecomesSteps)
{
    struct Case {
        float duration;
        int steps;
    } cases[] = {
        {0.0f, 0},       {0.02f, 0},       // n = 0.44 rounds to nothing
        {0.06f, 1},      {1.0f, 33},       {18.2f, 600},
        {0.75f, 24},     {2.25f, 75},      // n = 16.5 and 49.5: halves go to the even n
        {2978.0f, 65535}, {65535.0f, 65535},  // n + n/2 and n itself are capped
    };
    for (const Case& c : cases) EXPECT_EQ(toneSteps(c.duration), c.steps) << "duration " << c.duration;
}

TEST(SynthesisTest, LengthFollowsTheSteps)
{
    struct Case {
        std::vector<Tone> tones;
        int rate;
    } cases[] = {
        {{{440, 1}}, 48000},
        {{{440, 600}}, 44100},
        {errorChirp(), 48000},
        {{{1000, 3}, {0, 7}, {37, 65535}}, 8000},
        {{{440, 5}, {880, 5}}, 1193180},  // exactly 2048 samples a step
    };
    for (const Case& c : cases) {
        long long steps = 0;
        for (const Tone& t : c.tones) steps += t.steps;
        std::vector<int16_t> samples = synthesizeTones(c.tones, c.rate);
        EXPECT_EQ(static_cast<long long>(samples.size()), expectedSamples(steps, c.rate))
            << c.tones.size() << " tones at " << c.rate;
    }
    EXPECT_TRUE(synthesizeTones({}, 48000).empty());
}

TEST(SynthesisTest, ZeroCrossingsGiveTheFrequency)
{
    const int steps = 583;  // just over one second
    for (int frequency : {37, 440, 1000, 1940, 8000}) {
        std::vector<int16_t> samples = synthesizeTones({{frequency, steps}}, soundSampleRate);
        double seconds = static_cast<double>(samples.size()) / soundSampleRate;
        double measured = signChanges(samples, 0, samples.size()) / 2.0 / seconds;
        EXPECT_NEAR(measured, frequency, 1.0) << frequency << " Hz";
        for (int16_t s : samples) ASSERT_EQ(std::abs(s), toneAmplitude) << frequency << " Hz";
    }
}

TEST(SynthesisTest, TonesFollowInOrderWithSilentPauses)
{
    std::vector<int16_t> samples = synthesizeTones({{440, 60}, {0, 30}, {1940, 60}}, soundSampleRate);
    size_t end1 = expectedSamples(60, soundSampleRate);
    size_t end2 = expectedSamples(90, soundSampleRate);
    ASSERT_EQ(samples.size(), static_cast<size_t>(expectedSamples(150, soundSampleRate)));
    double length = static_cast<double>(end1) / soundSampleRate;
    EXPECT_NEAR(signChanges(samples, 0, end1), 2 * 440 * length, 1.0);
    EXPECT_NEAR(signChanges(samples, end2, samples.size()), 2 * 1940 * length, 1.0);
    for (size_t i = end1; i < end2; ++i) ASSERT_EQ(samples[i], 0) << "sample " << i;
    EXPECT_NE(samples[end1 - 1], 0);
    EXPECT_NE(samples[end2], 0);
}

TEST(ToneQueueTest, QueuedTonesAreRecordedInOrder)
{
    ScriptedConsole con;
    playTone(con.run, 880, 18.2f);
    playTone(con.run, 0, 1.0f);
    playTone(con.run, 440, 0.02f);  // too short to sound
    playErrorTone(con.run);
    std::vector<Tone> expected = {{880, 600}, {0, 33}};
    for (const Tone& t : errorChirp()) expected.push_back(t);
    const std::vector<Tone>& recorded = recordedTones(con.run.sound);
    ASSERT_EQ(recorded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorded[i].frequency, expected[i].frequency) << "tone " << i;
        EXPECT_EQ(recorded[i].steps, expected[i].steps) << "tone " << i;
    }
}

class SoundDeviceTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    int bells = 0;

    Sound& sound() { return con.run.sound; }
    void SetUp() override
    {
        installConsoleIo(run, ConsoleIo{
            [](std::deque<Key>&, bool wait) { return wait ? inputGone : inputOpen; },
            [](ScreenModel&) {},
            [this] { ++bells; },
            [] { return std::timespec{}; },
        });
    }
    void TearDown() override
    {
        useSoundLibrary(sound(), nullptr);
        useRecordingSound(sound());
    }
};

TEST_F(SoundDeviceTest, WithoutADeviceTonesAreDroppedAndTheChirpIsOneBell)
{
    useSoundDevice(sound(), "tarvo_no_such_device");
    EXPECT_FALSE(soundAvailable(sound()));
    queueTone(sound(), {440, 60000});  // would take almost two minutes if it were played
    waitTonesFinished(sound());
    stopTones(sound());
    playErrorTone(run);
    EXPECT_EQ(bells, 1);
    beep(run);
    EXPECT_EQ(bells, 2);
    EXPECT_FALSE(soundAvailable(sound()));
}

// A directory with an ALSA configuration that defines a playback device
// writing its raw samples to a file.
struct FileSoundDevice {
    ScratchDir dir{"/tmp/tarvo-sound-XXXXXX", false};
    std::string samplesPath;
    std::string configPath;
    std::string savedConfigPath;
    bool hadConfigPath = false;

    FileSoundDevice()
    {
        samplesPath = dir.file("out.raw");
        configPath = dir.file("asound.conf");
        std::ofstream(configPath) << "pcm.tarvotest {\n"
                                     "    type file\n"
                                     "    slave.pcm { type null }\n"
                                     "    file \""
                                  << samplesPath
                                  << "\"\n"
                                     "    format \"raw\"\n"
                                     "}\n";
        if (const char* old = std::getenv("ALSA_CONFIG_PATH")) {
            hadConfigPath = true;
            savedConfigPath = old;
        }
        setenv("ALSA_CONFIG_PATH", configPath.c_str(), 1);
    }
    ~FileSoundDevice()
    {
        if (hadConfigPath)
            setenv("ALSA_CONFIG_PATH", savedConfigPath.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }
    std::vector<int16_t> samples() const
    {
        const std::string bytes = readBytes(samplesPath);
        std::vector<int16_t> result(bytes.size() / 2);
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
        return result;
    }
};

TEST_F(SoundDeviceTest, ErrorChirpPlaysThroughTheDeviceAsRisingTones)
{
    FileSoundDevice device;
    useSoundDevice(sound(), "tarvotest");
    ASSERT_TRUE(soundAvailable(sound())) << "ALSA could not open the file device of " << device.configPath;
    playErrorTone(run);
    waitTonesFinished(sound());
    useRecordingSound(sound());  // closes the device, so the file holds every sample
    EXPECT_EQ(bells, 0);

    std::vector<int16_t> samples = device.samples();
    std::vector<Tone> chirp = errorChirp();
    ASSERT_NEAR(static_cast<double>(samples.size()), expectedSamples(16, soundSampleRate), 2.0);
    for (int16_t s : samples) ASSERT_EQ(std::abs(s), toneAmplitude);

    // Each tone starts with a fresh half-wave.
    double previous = 0;
    for (size_t k = 0; k < chirp.size(); ++k) {
        size_t from = expectedSamples(k, soundSampleRate);
        size_t to = std::min(samples.size(), static_cast<size_t>(expectedSamples(k + 1, soundSampleRate)));
        double frequency = segmentFrequency(samples, from, to);
        EXPECT_NEAR(frequency, chirp[k].frequency, 0.03 * chirp[k].frequency) << "tone " << k;
        EXPECT_GT(frequency, previous) << "tone " << k;
        previous = frequency;
    }
}

// A record ends its sound thread mid-tone when destroyed, and the next
// record loads the library and opens the device afresh.
TEST_F(SoundDeviceTest, RecordsOneAfterAnotherEachPlayThroughTheirOwnThread)
{
    FileSoundDevice device;
    {
        Sound first;
        useSoundDevice(first, "tarvotest");
        ASSERT_TRUE(soundAvailable(first)) << "ALSA could not open the file device of " << device.configPath;
        queueTone(first, {440, 60000});  // cut short by the end of the record, not two minutes
    }
    std::filesystem::remove(device.samplesPath);

    Sound second;
    useSoundDevice(second, "tarvotest");
    ASSERT_TRUE(soundAvailable(second));
    queueTone(second, {880, 60});
    waitTonesFinished(second);
    useRecordingSound(second);  // closes the device, so the file holds every sample
    std::vector<int16_t> samples = device.samples();
    ASSERT_NEAR(static_cast<double>(samples.size()), expectedSamples(60, soundSampleRate), 2.0);
    EXPECT_NEAR(segmentFrequency(samples, 0, samples.size()), 880, 0.03 * 880);
}

TEST_F(SoundDeviceTest, WithoutTheSoundLibraryTheChirpIsOneBellEvenWithADevice)
{
    FileSoundDevice device;
    useSoundLibrary(sound(), "libtarvo-no-such-sound-library.so.2");
    useSoundDevice(sound(), "tarvotest");
    EXPECT_FALSE(soundAvailable(sound()));
    playErrorTone(run);
    EXPECT_EQ(bells, 1);
    useRecordingSound(sound());
    EXPECT_TRUE(device.samples().empty());
}

}  // namespace
