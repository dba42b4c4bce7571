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

std::shared_ptr<AudioDevice> AudioDevice::OpenDefault() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = alcCreateContext(device, kContextAttributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    auto close = [&] {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    };
    std::unique_ptr<AudioDevice> opened;
    try {
        opened.reset(new AudioDevice(device, context));
    } catch (const std::system_error&) {
        close();  // no thread to feed streamed sounds: the device cannot be used
        return nullptr;
    } catch (...) {
        close();
        throw;
    }
    return std::shared_ptr<AudioDevice>(std::move(opened));
}

AudioDevice::AudioDevice(ALCdevice* device, ALCcontext* context)
    : device_(device), context_(context), thread_([this] { run(); }) {}

AudioDevice::~AudioDevice() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wakeUp_.notify_one();
    thread_.join();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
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
