#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <AL/alc.h>
#include "core/unique_handle.h"

class StreamedSound;

// The device and its context, closed and destroyed when they go (the context first: it
// is declared after the device wherever both are held).
void DestroyMixerContext(ALCcontext* context);
using MixerDevicePtr = UniqueHandle<ALCdevice, alcCloseDevice>;
using MixerContextPtr = UniqueHandle<ALCcontext, DestroyMixerContext>;

// The open output device and its context, made current for the whole process, plus the
// thread that keeps streamed sounds fed. Sounds hold a shared reference so the device
// outlives every sound, whatever order they are released in.
class AudioDevice {
public:
    // Opens the default device; null when it or its context cannot be had.
    static std::shared_ptr<AudioDevice> OpenDefault();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // A streamed sound is fed by the thread from add until remove. remove returns only
    // once the thread is no longer working on the sound, so the caller may free it.
    void addStreamed(StreamedSound* sound);
    void removeStreamed(StreamedSound* sound);
    // Asks the thread for an early pass (a sound wants data now); never blocks.
    void wake();

private:
    AudioDevice(MixerDevicePtr device, MixerContextPtr context);
    void run();

    MixerDevicePtr device_;
    MixerContextPtr context_;
    std::mutex mutex_;  // guards streamed_ and quit_; held by the thread during a pass
    std::condition_variable wakeUp_;
    std::vector<StreamedSound*> streamed_;
    bool quit_ = false;
    std::atomic<bool> woken_{false};
    std::thread thread_;
};

// The device opened by InitAudio, null before it and after ShutdownAudio.
std::shared_ptr<AudioDevice> CurrentAudioDevice();
void SetCurrentAudioDevice(std::shared_ptr<AudioDevice> device);
