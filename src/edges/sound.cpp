// The tone queue and its sound thread. Tones are synthesised as square
// waves and written to an ALSA playback device by one background thread;
// the program's thread only queues tones and waits as the queue rule says.
// The sound library is not linked: the sound thread loads it when the first
// tone is queued, so a run that sounds no tone never pays for it. The device
// is opened once, lazily and without blocking; when the library or the
// device cannot be opened, or the device fails later, sound is off for the
// rest of the run and tones are dropped at once. Every wait of the sound
// thread is a poll(2) with a relative timeout (or none), and it wakes
// through an eventfd, so a stalled device or a faked clock never holds the
// program. All of it belongs to one `Sound` record, the run's.
#include "edges/sound.h"

#include "edges/loaded_library.h"
#include "radiogram/number_text.h"

// For the types and constants only; the functions come from dlsym.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Steps of 2048 periods of a 1193180 Hz clock.
constexpr long long stepClockPeriods = 2048;
constexpr long long stepClockRate = 1193180;
constexpr unsigned deviceLatencyMicroseconds = 40000;
// A device that takes no samples for this long is taken as failed.
constexpr int stallTimeoutMs = 1000;

// The sound library by its versioned name: the plain one comes only with
// the development package.
constexpr const char* defaultSoundLibrary = "libasound.so.2";

// The ALSA functions the sound thread calls, resolved from the library.
struct AlsaLibrary {
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    decltype(&snd_config_update_free_global) freeConfigCache = nullptr;
    decltype(&snd_pcm_open) pcmOpen = nullptr;
    decltype(&snd_pcm_close) pcmClose = nullptr;
    decltype(&snd_pcm_set_params) pcmSetParams = nullptr;
    decltype(&snd_pcm_get_params) pcmGetParams = nullptr;
    decltype(&snd_pcm_sw_params_malloc) swParamsMalloc = nullptr;
    decltype(&snd_pcm_sw_params_free) swParamsFree = nullptr;
    decltype(&snd_pcm_sw_params_current) swParamsCurrent = nullptr;
    decltype(&snd_pcm_sw_params_set_start_threshold) swParamsSetStartThreshold = nullptr;
    decltype(&snd_pcm_sw_params) pcmSwParams = nullptr;
    decltype(&snd_pcm_poll_descriptors_count) pollDescriptorsCount = nullptr;
    decltype(&snd_pcm_poll_descriptors) pollDescriptors = nullptr;
    decltype(&snd_pcm_poll_descriptors_revents) pollDescriptorsRevents = nullptr;
    decltype(&snd_pcm_writei) pcmWritei = nullptr;
    decltype(&snd_pcm_recover) pcmRecover = nullptr;
    decltype(&snd_pcm_drop) pcmDrop = nullptr;
    decltype(&snd_pcm_prepare) pcmPrepare = nullptr;
    decltype(&snd_pcm_start) pcmStart = nullptr;
    decltype(&snd_pcm_state) pcmState = nullptr;
    decltype(&snd_pcm_delay) pcmDelay = nullptr;
};

bool resolveAlsa(void* library, AlsaLibrary& a)
{
    return resolveFunction(library, "snd_lib_error_set_handler", a.setErrorHandler) &&
           resolveFunction(library, "snd_config_update_free_global", a.freeConfigCache) &&
           resolveFunction(library, "snd_pcm_open", a.pcmOpen) && resolveFunction(library, "snd_pcm_close", a.pcmClose) &&
           resolveFunction(library, "snd_pcm_set_params", a.pcmSetParams) &&
           resolveFunction(library, "snd_pcm_get_params", a.pcmGetParams) &&
           resolveFunction(library, "snd_pcm_sw_params_malloc", a.swParamsMalloc) &&
           resolveFunction(library, "snd_pcm_sw_params_free", a.swParamsFree) &&
           resolveFunction(library, "snd_pcm_sw_params_current", a.swParamsCurrent) &&
           resolveFunction(library, "snd_pcm_sw_params_set_start_threshold", a.swParamsSetStartThreshold) &&
           resolveFunction(library, "snd_pcm_sw_params", a.pcmSwParams) &&
           resolveFunction(library, "snd_pcm_poll_descriptors_count", a.pollDescriptorsCount) &&
           resolveFunction(library, "snd_pcm_poll_descriptors", a.pollDescriptors) &&
           resolveFunction(library, "snd_pcm_poll_descriptors_revents", a.pollDescriptorsRevents) &&
           resolveFunction(library, "snd_pcm_writei", a.pcmWritei) && resolveFunction(library, "snd_pcm_recover", a.pcmRecover) &&
           resolveFunction(library, "snd_pcm_drop", a.pcmDrop) && resolveFunction(library, "snd_pcm_prepare", a.pcmPrepare) &&
           resolveFunction(library, "snd_pcm_start", a.pcmStart) && resolveFunction(library, "snd_pcm_state", a.pcmState) &&
           resolveFunction(library, "snd_pcm_delay", a.pcmDelay);
}

// Loads the library on first use. It stays loaded: the plugins it loads
// itself may still run code. A library that cannot be loaded is tried again
// only when a device is chosen anew.
bool loadAlsa(const std::string& fileName, AlsaLibrary& alsa, void*& alsaHandle)
{
    void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    if (library == alsaHandle) {
        dlclose(library);  // one reference is enough
        return true;
    }
    AlsaLibrary table;
    if (!resolveAlsa(library, table)) {
        dlclose(library);
        return false;
    }
    alsa = table;
    alsaHandle = library;
    return true;
}

// The sample at which the given number of steps ends, rounded to the
// nearest sample; tone lengths are cut from these so a sequence of tones
// has exactly the length of its total steps.
long long sampleBoundary(long long steps, int sampleRate)
{
    long long scaled = steps * stepClockPeriods * sampleRate;
    return (2 * scaled + stepClockRate) / (2 * stepClockRate);
}

// Appends samples [from, to) of a tone, counted from its start. Each tone
// starts at the beginning of a high half-wave; half-waves are cut by exact
// integer arithmetic, so the zero crossings keep the frequency without drift.
void appendToneSamples(std::vector<int16_t>& out, int frequency, long long from, long long to, int sampleRate)
{
    for (long long k = from; k < to; ++k) {
        if (frequency == 0) {
            out.push_back(0);
            continue;
        }
        long long halfWave = 2 * frequency * k / sampleRate;
        out.push_back(halfWave % 2 == 0 ? toneAmplitude : static_cast<int16_t>(-toneAmplitude));
    }
}

// `opening` while the sound thread loads the library and opens the device.
enum class Device { untried, opening, open, failed, closed };

}  // namespace

struct SoundState {
    std::mutex mutex;
    // Signalled by the sound thread whenever a tone begins, a step is
    // written, the device falls silent or fails.
    std::condition_variable changed;
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::deque<Tone> queue;
    bool sounding = false;  // a tone is being written
    int stepsLeft = 0;      // of the tone being written
    bool busy = false;      // samples written that may still be heard
    bool stopRequested = false;
    bool shuttingDown = false;
    bool recording = false;
    Device device = Device::untried;
    std::string deviceName = "default";
    std::string libraryName = defaultSoundLibrary;
    std::unique_ptr<std::thread> thread;
    pid_t threadOwner = 0;
    std::vector<Tone> recorded;  // while recording, for tests
    // Filled by the sound thread before it opens a device, and used by that
    // thread alone; a record has at most one sound thread at a time.
    AlsaLibrary alsa;
    void* alsaHandle = nullptr;  // the library the table was resolved from

    ~SoundState();
};

namespace {

SoundState& stateOf(Sound& sound)
{
    if (!sound.state) sound.state = std::make_unique<SoundState>();
    return *sound.state;
}

void wakeSoundThread(SoundState& s)
{
    uint64_t one = 1;
    if (s.wakeFd >= 0) (void)!write(s.wakeFd, &one, sizeof one);
}

void clearWake(SoundState& s)
{
    uint64_t count = 0;
    (void)!read(s.wakeFd, &count, sizeof count);
}

// Waits up to `timeoutMs` (-1: no limit) for a wake-up; true if one came.
bool waitForWake(SoundState& s, int timeoutMs)
{
    pollfd fd{s.wakeFd, POLLIN, 0};
    int ready = poll(&fd, 1, timeoutMs);
    if (ready <= 0) return false;
    clearWake(s);
    return true;
}

bool interrupted(SoundState& s)
{
    std::lock_guard lock(s.mutex);
    return s.stopRequested || s.shuttingDown;
}

// ALSA reports problems on standard error, which is the operator's screen.
void discardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* openPcm(const AlsaLibrary& alsa, const std::string& name)
{
    alsa.setErrorHandler(discardAlsaMessage);
    snd_pcm_t* pcm = nullptr;
    if (alsa.pcmOpen(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    bool ready = alsa.pcmSetParams(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, soundSampleRate, 1,
                                    deviceLatencyMicroseconds) >= 0;
    // Start playing once a period is buffered rather than a whole buffer;
    // the tail of a short sound is started by hand when the queue runs dry.
    snd_pcm_uframes_t bufferSize = 0;
    snd_pcm_uframes_t periodSize = 0;
    snd_pcm_sw_params_t* sw = nullptr;
    ready = ready && alsa.pcmGetParams(pcm, &bufferSize, &periodSize) >= 0 && alsa.swParamsMalloc(&sw) >= 0;
    if (ready) {
        ready = alsa.swParamsCurrent(pcm, sw) >= 0 && alsa.swParamsSetStartThreshold(pcm, sw, periodSize) >= 0 &&
                alsa.pcmSwParams(pcm, sw) >= 0;
        alsa.swParamsFree(sw);
    }
    if (!ready) {
        alsa.pcmClose(pcm);
        return nullptr;
    }
    return pcm;
}

// Loads the library and opens the device; null when either cannot be had.
// ALSA keeps the configuration it read for the next open, which seldom
// comes: it is freed at once, as the open device needs none of it.
snd_pcm_t* openDevice(SoundState& s, const std::string& libraryName, const std::string& deviceName)
{
    if (!loadAlsa(libraryName, s.alsa, s.alsaHandle)) return nullptr;
    snd_pcm_t* pcm = openPcm(s.alsa, deviceName);
    s.alsa.freeConfigCache();
    return pcm;
}

enum class Room { ready, woken, stalled };

Room waitForRoom(SoundState& s, snd_pcm_t* pcm)
{
    int count = s.alsa.pollDescriptorsCount(pcm);
    if (count < 0) return Room::stalled;
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    if (s.alsa.pollDescriptors(pcm, fds.data(), static_cast<unsigned>(count)) < 0) return Room::stalled;
    fds[count] = pollfd{s.wakeFd, POLLIN, 0};
    int ready = poll(fds.data(), fds.size(), stallTimeoutMs);
    if (ready <= 0) return ready < 0 && errno == EINTR ? Room::woken : Room::stalled;
    if (fds[count].revents & POLLIN) {
        clearWake(s);
        return Room::woken;
    }
    // Some plugins do their bookkeeping here; errors are left for the next
    // write to report.
    unsigned short revents = 0;
    s.alsa.pollDescriptorsRevents(pcm, fds.data(), static_cast<unsigned>(count), &revents);
    return Room::ready;
}

// Writes the frames; returns early (true) on a stop or shut-down request,
// false when the device has failed.
bool writeFrames(SoundState& s, snd_pcm_t* pcm, const int16_t* frames, long count)
{
    while (count > 0) {
        if (interrupted(s)) return true;
        snd_pcm_sframes_t written = s.alsa.pcmWritei(pcm, frames, static_cast<snd_pcm_uframes_t>(count));
        if (written > 0) {
            frames += written;
            count -= written;
        } else if (written == 0 || written == -EAGAIN) {
            if (waitForRoom(s, pcm) == Room::stalled) return false;
        } else if (s.alsa.pcmRecover(pcm, static_cast<int>(written), 1) < 0) {
            return false;
        }
    }
    return true;
}

// Steps sent since the device was opened. Tone lengths are cut from this
// running count even across pauses, so they never depend on timing.
struct Stream {
    long long steps = 0;
};

// Writes one tone step by step, so the caller's queue rule can follow it.
bool playTone(SoundState& s, snd_pcm_t* pcm, Tone tone, Stream& stream)
{
    long long toneStart = sampleBoundary(stream.steps, soundSampleRate);
    std::vector<int16_t> samples;
    bool ok = true;
    for (int step = 0; step < tone.steps && ok && !interrupted(s); ++step) {
        long long from = sampleBoundary(stream.steps + step, soundSampleRate) - toneStart;
        long long to = sampleBoundary(stream.steps + step + 1, soundSampleRate) - toneStart;
        samples.clear();
        appendToneSamples(samples, tone.frequency, from, to, soundSampleRate);
        ok = writeFrames(s, pcm, samples.data(), static_cast<long>(samples.size()));
        std::lock_guard lock(s.mutex);
        s.stepsLeft = tone.steps - step - 1;
        s.changed.notify_all();
    }
    stream.steps += tone.steps;
    std::lock_guard lock(s.mutex);
    s.sounding = false;
    s.stepsLeft = 0;
    s.changed.notify_all();
    return ok;
}

void fallSilent(SoundState& s, snd_pcm_t* pcm)
{
    s.alsa.pcmDrop(pcm);
    s.alsa.pcmPrepare(pcm);
    std::lock_guard lock(s.mutex);
    s.busy = false;
    s.changed.notify_all();
}

// With nothing queued, waits until the written samples have been heard, or
// until new work arrives (then it returns and the main loop takes it, so
// tones queued in time follow without a gap).
void playOut(SoundState& s, snd_pcm_t* pcm)
{
    if (s.alsa.pcmState(pcm) == SND_PCM_STATE_PREPARED) s.alsa.pcmStart(pcm);
    snd_pcm_sframes_t lastDelay = -1;
    for (;;) {
        snd_pcm_sframes_t delay = 0;
        if (s.alsa.pcmState(pcm) != SND_PCM_STATE_RUNNING || s.alsa.pcmDelay(pcm, &delay) < 0 || delay <= 0) break;
        // A delay that no longer shrinks is a stalled device: stop waiting for it.
        if (lastDelay >= 0 && delay >= lastDelay) break;
        lastDelay = delay;
        int waitMs = static_cast<int>(delay * 1000 / soundSampleRate) + 1;
        if (waitForWake(s, waitMs)) return;
    }
    fallSilent(s, pcm);
}

enum class Work { shutDown, silence, play, playOut, idle };

Work takeWork(SoundState& s, Tone& tone)
{
    std::lock_guard lock(s.mutex);
    if (s.shuttingDown) return Work::shutDown;
    if (s.stopRequested) return Work::silence;
    if (!s.queue.empty()) {
        tone = s.queue.front();
        s.queue.pop_front();
        s.sounding = true;
        s.stepsLeft = tone.steps;
        s.busy = true;
        s.changed.notify_all();
        return Work::play;
    }
    return s.busy ? Work::playOut : Work::idle;
}

void failDevice(SoundState& s)
{
    std::lock_guard lock(s.mutex);
    s.device = Device::failed;
    s.queue.clear();
    s.sounding = false;
    s.busy = false;
    s.stopRequested = false;
    s.changed.notify_all();
}

void playQueue(SoundState& s, snd_pcm_t* pcm)
{
    Stream stream;
    for (;;) {
        Tone tone;
        switch (takeWork(s, tone)) {
        case Work::shutDown:
            s.alsa.pcmClose(pcm);
            return;
        case Work::silence:
            fallSilent(s, pcm);
            {
                std::lock_guard lock(s.mutex);
                s.stopRequested = false;
                s.changed.notify_all();
            }
            break;
        case Work::play:
            if (!playTone(s, pcm, tone, stream)) {
                failDevice(s);
                s.alsa.pcmClose(pcm);
                return;
            }
            break;
        case Work::playOut:
            playOut(s, pcm);
            break;
        case Work::idle:
            waitForWake(s, -1);
            break;
        }
    }
}

// Tells the waiting program whether the device opened; false when there is
// nothing to play (no device, or the thread is being ended meanwhile).
bool reportOpened(SoundState& s, bool opened)
{
    std::lock_guard lock(s.mutex);
    if (s.shuttingDown) return false;
    s.device = opened ? Device::open : Device::failed;
    s.changed.notify_all();
    return opened;
}

// The sound thread: loads the library and opens the device here, so the
// program's thread pays nothing for sound until it needs the answer.
void runSoundThread(SoundState* state, const std::string& libraryName, const std::string& deviceName)
{
    SoundState& s = *state;
    snd_pcm_t* pcm = openDevice(s, libraryName, deviceName);
    if (!reportOpened(s, pcm != nullptr)) {
        if (pcm) s.alsa.pcmClose(pcm);
        return;
    }
    playQueue(s, pcm);
}

// Ends the sound thread (silencing the device) and waits for it.
void closeSoundDevice(SoundState& s)
{
    std::unique_ptr<std::thread> thread;
    {
        std::lock_guard lock(s.mutex);
        if (s.device != Device::untried) s.device = Device::closed;
        if (!s.thread) return;
        s.shuttingDown = true;
        s.queue.clear();
        thread = std::move(s.thread);
        s.changed.notify_all();
    }
    wakeSoundThread(s);
    // A forked child (a death test) has only the record of the thread.
    if (s.threadOwner == getpid()) {
        thread->join();
    } else {
        (void)thread.release();
    }
    std::lock_guard lock(s.mutex);
    s.shuttingDown = false;
    s.stopRequested = false;
    s.sounding = false;
    s.busy = false;
    s.stepsLeft = 0;
}

// Starts the sound thread on first use, which then opens the device.
// Called with the mutex held.
void ensureDevice(SoundState& s)
{
    if (s.device != Device::untried) return;
    if (s.wakeFd < 0) {
        s.device = Device::failed;
        return;
    }
    s.device = Device::opening;
    s.threadOwner = getpid();
    s.thread = std::make_unique<std::thread>(runSoundThread, &s, s.libraryName, s.deviceName);
}

bool mayQueue(const SoundState& s)
{
    if (s.device == Device::opening) return false;
    return s.device != Device::open || (s.queue.size() <= 1 && (!s.sounding || s.stepsLeft <= 1));
}

bool tonesFinished(const SoundState& s)
{
    if (s.device == Device::opening) return false;
    return s.device != Device::open || (s.queue.empty() && !s.sounding && !s.busy && !s.stopRequested);
}

}  // namespace

// n is the duration in ticks times 22, rounded half to even like every
// whole number the program takes from a real.
int toneSteps(float duration)
{
    double n = roundToEven(static_cast<double>(duration) * 22.0);
    if (!(n > 0)) return 0;
    if (n > 65535) n = 65535;
    long steps = static_cast<long>(n) + static_cast<long>(n) / 2;
    return static_cast<int>(steps > 65535 ? 65535 : steps);
}

std::vector<int16_t> synthesizeTones(const std::vector<Tone>& tones, int sampleRate)
{
    std::vector<int16_t> samples;
    if (sampleRate <= 0) return samples;
    long long steps = 0;
    for (const Tone& tone : tones) {
        if (tone.steps <= 0) continue;
        long long start = sampleBoundary(steps, sampleRate);
        steps += tone.steps;
        appendToneSamples(samples, tone.frequency, 0, sampleBoundary(steps, sampleRate) - start, sampleRate);
    }
    return samples;
}

// Silences the device and joins the sound thread before the state goes.
SoundState::~SoundState()
{
    closeSoundDevice(*this);
    if (wakeFd >= 0) close(wakeFd);
}

Sound::Sound() = default;
Sound::~Sound() = default;
Sound::Sound(Sound&&) noexcept = default;
Sound& Sound::operator=(Sound&&) noexcept = default;

bool soundAvailable(Sound& sound)
{
    SoundState& s = stateOf(sound);
    std::unique_lock lock(s.mutex);
    if (s.recording) return true;
    ensureDevice(s);
    s.changed.wait(lock, [&s] { return s.device != Device::opening; });
    return s.device == Device::open;
}

void queueTone(Sound& sound, Tone tone)
{
    if (tone.steps <= 0) return;
    SoundState& s = stateOf(sound);
    std::unique_lock lock(s.mutex);
    if (s.recording) {
        s.recorded.push_back(tone);
        return;
    }
    ensureDevice(s);
    s.changed.wait(lock, [&s] { return mayQueue(s); });
    if (s.device != Device::open) return;
    s.queue.push_back(tone);
    lock.unlock();
    wakeSoundThread(s);
}

void stopTones(Sound& sound)
{
    if (!sound.state) return;  // nothing was ever queued
    SoundState& s = *sound.state;
    {
        std::lock_guard lock(s.mutex);
        if (s.recording || s.device != Device::open) return;
        s.queue.clear();
        if (!s.sounding && !s.busy) return;
        s.stopRequested = true;
    }
    wakeSoundThread(s);
}

void waitTonesFinished(Sound& sound)
{
    if (!sound.state) return;
    SoundState& s = *sound.state;
    std::unique_lock lock(s.mutex);
    if (s.recording) return;
    s.changed.wait(lock, [&s] { return tonesFinished(s); });
}

void useRecordingSound(Sound& sound)
{
    SoundState& s = stateOf(sound);
    closeSoundDevice(s);
    std::lock_guard lock(s.mutex);
    s.recording = true;
    s.device = Device::untried;
}

std::vector<Tone>& recordedTones(Sound& sound)
{
    return stateOf(sound).recorded;
}

void useSoundDevice(Sound& sound, const char* name)
{
    SoundState& s = stateOf(sound);
    closeSoundDevice(s);
    std::lock_guard lock(s.mutex);
    s.recording = false;
    s.device = Device::untried;
    s.deviceName = name ? name : "default";
}

void useSoundLibrary(Sound& sound, const char* fileName)
{
    SoundState& s = stateOf(sound);
    closeSoundDevice(s);
    std::lock_guard lock(s.mutex);
    s.device = Device::untried;
    s.libraryName = fileName ? fileName : defaultSoundLibrary;
}
