#pragma once
#include <array>
#include <memory>
#include <mutex>
#include <vector>
#include "audio/mixer_sound.h"
#include "audio/sound_decoder.h"

// A sound decoded while it plays: a few mixer buffers are queued on the source and the
// device's thread refills each one the source has finished with. After creation only
// that thread reads the decoder (and so the stream); the script thread changes the
// wanted state under the sound's lock and leaves the decoding to the thread.
class StreamedSound final : public Sound {
public:
    // Fills the first buffers now; empty when the data cannot be decoded or played.
    static Ref<StreamedSound> Create(std::shared_ptr<AudioDevice> device,
                                     std::unique_ptr<SoundDecoder> decoder);

    void play() override;
    void stop() override;
    void reset() override { setPosition(0); }
    bool isPlaying() override;
    bool isSeekable() override { return seekable_; }
    int32_t getLength() override { return seekable_ ? length_ : 0; }
    bool getRepeat() override;
    void setRepeat(bool repeat) override;
    int32_t getPosition() override;
    void setPosition(int32_t position) override;

    // The device thread's turn: seek if asked, take back played buffers, refill them,
    // and keep the source playing while it should.
    void feed();

private:
    static constexpr int kBufferCount = 4;
    using Buffers = std::array<MixerBuffer, kBufferCount>;

    // One buffer on the source's queue: the frames it holds and where they start.
    struct Queued {
        ALuint buffer;
        int64_t start;
        int32_t frames;
    };

    StreamedSound(std::shared_ptr<AudioDevice> device, MixerSource source,
                  std::unique_ptr<SoundDecoder> decoder, std::vector<int16_t> scratch,
                  int32_t bufferFrames, Buffers buffers);
    ~StreamedSound() override;

    // All below run with mutex_ held.
    void takeBackPlayed();
    void dropQueue();
    bool queueNext(ALuint buffer);  // decodes into buffer and queues it; false at the end
    void fill();

    std::mutex mutex_;
    std::unique_ptr<SoundDecoder> decoder_;
    std::vector<int16_t> scratch_;
    int32_t bufferFrames_;
    Buffers buffers_;
    std::array<ALuint, kBufferCount> free_;  // ids of the buffers not on the queue
    int freeCount_ = 0;
    std::array<Queued, kBufferCount> queue_;  // ring: queueHead_ is the oldest
    int queueHead_ = 0;
    int queueCount_ = 0;
    int64_t decodeFrame_ = 0;  // the frame the decoder gives next
    int64_t seekTo_ = -1;      // a position the thread is still to seek to
    bool atEnd_ = false;       // the decoder has met the end of the data
    bool playing_ = false;     // wanted by the game, until the data runs out
    bool repeat_ = false;
    const bool seekable_;
    const int32_t length_;
};
