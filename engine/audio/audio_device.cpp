#include "audio/audio_device.h"
#include <algorithm>
#include <chrono>
#include <system_error>
#include "audio/streamed_sound.h"

namespace {

// Every loaded sound keeps a mixer source, so the mixer is asked for far more than its
// default of 256: games load many sounds though few play at once.
constexpr ALCint kContextAttributes[] = {ALC_MONO_SOURCES, 4096, ALC_STEREO_SOURCES, 4096, 0};

// How often the thread tops up streamed sounds; the queued audio lasts far longer.
constexpr std::chrono::milliseconds kFeedInterval(10);

std::shared_ptr<AudioDevice> g_device;

}  // namespace

void DestroyMixerContext(ALCcontext* context) {
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}

std::shared_ptr<AudioDevice> AudioDevice::OpenDefault() {
    MixerDevicePtr device(alcOpenDevice(nullptr));
    if (!device) return nullptr;
    MixerContextPtr context(alcCreateContext(device.get(), kContextAttributes));
    if (!context || !alcMakeContextCurrent(context.get())) return nullptr;
    try {
        return std::shared_ptr<AudioDevice>(new AudioDevice(std::move(device), std::move(context)));
    } catch (const std::system_error&) {
        return nullptr;  // no thread to feed streamed sounds: the device cannot be used
    }
}

// If the thread cannot start, the members made so far close the context and the device.
AudioDevice::AudioDevice(MixerDevicePtr device, MixerContextPtr context)
    : device_(std::move(device)), context_(std::move(context)), thread_([this] { run(); }) {}

AudioDevice::~AudioDevice() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wakeUp_.notify_one();
    thread_.join();
}

void AudioDevice::addStreamed(StreamedSound* sound) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streamed_.push_back(sound);
    }
    wakeUp_.notify_one();
}

void AudioDevice::removeStreamed(StreamedSound* sound) {
    std::lock_guard<std::mutex> lock(mutex_);
    streamed_.erase(std::remove(streamed_.begin(), streamed_.end(), sound), streamed_.end());
}

void AudioDevice::wake() {
    // No lock: the script thread must not wait for a pass to finish. A wake that slips in
    // just before the thread sleeps costs one feed interval at most.
    woken_.store(true);
    wakeUp_.notify_one();
}

void AudioDevice::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        woken_.store(false);
        for (StreamedSound* sound : streamed_) sound->feed();
        if (streamed_.empty()) {
            wakeUp_.wait(lock, [this] { return quit_ || !streamed_.empty(); });
        } else {
            wakeUp_.wait_for(lock, kFeedInterval, [this] { return quit_ || woken_.load(); });
        }
    }
}

std::shared_ptr<AudioDevice> CurrentAudioDevice() { return g_device; }

void SetCurrentAudioDevice(std::shared_ptr<AudioDevice> device) { g_device = std::move(device); }
