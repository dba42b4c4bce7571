#include "audio/streamed_sound.h"
#include <algorithm>
#include <limits>
#include <new>
#include "audio/mixer_objects.h"
#include "core/out_of_memory.h"

namespace {

// Each buffer holds about a quarter of a second, so the queue outlasts many late turns
// of the thread.
int32_t BufferFramesFor(int32_t sampleRate) { return std::clamp(sampleRate / 4, 1024, 65536); }

int32_t ClampPosition(int64_t frame) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(frame, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

Ref<StreamedSound> StreamedSound::Create(std::shared_ptr<AudioDevice> device,
                                         std::unique_ptr<SoundDecoder> decoder) {
    // Memory first, so that running out of it leaves no mixer objects behind.
    const int32_t bufferFrames = BufferFramesFor(decoder->sampleRate());
    std::vector<int16_t> scratch(static_cast<size_t>(bufferFrames) * decoder->channels());
    Buffers buffers;
    for (MixerBuffer& buffer : buffers) {
        buffer = MixerBuffer::Create();
        if (!buffer) return nullptr;
    }
    MixerSource source = MixerSource::Create();
    if (!source) return nullptr;
    AudioDevice* feeder = device.get();
    const bool declaresFrames = decoder->frames() > 0;
    StreamedSound* created =
        new (std::nothrow) StreamedSound(std::move(device), std::move(source), std::move(decoder),
                                         std::move(scratch), bufferFrames, std::move(buffers));
    if (!created) throw OutOfMemory();
    Ref<StreamedSound> sound = Ref<StreamedSound>::adopt(created);
    {
        std::lock_guard<std::mutex> lock(sound->mutex_);
        sound->fill();
        // Data that promises frames but yields none at the start is damaged.
        if (declaresFrames && sound->queueCount_ == 0) return nullptr;
    }
    feeder->addStreamed(sound.get());
    return sound;
}

StreamedSound::StreamedSound(std::shared_ptr<AudioDevice> device, MixerSource source,
                             std::unique_ptr<SoundDecoder> decoder, std::vector<int16_t> scratch,
                             int32_t bufferFrames, Buffers buffers)
    : Sound(std::move(device), std::move(source), decoder->channels()),
      decoder_(std::move(decoder)),
      scratch_(std::move(scratch)),
      bufferFrames_(bufferFrames),
      buffers_(std::move(buffers)),
      freeCount_(kBufferCount),
      seekable_(decoder_->seekable()),
      length_(ClampPosition(decoder_->frames())) {
    for (int i = 0; i < kBufferCount; ++i) free_[i] = buffers_[i].id();
}

StreamedSound::~StreamedSound() {
    // Once removed, the thread is done with this sound and will not come back to it.
    device()->removeStreamed(this);
    // The source lets go of its queue before the buffers are deleted; the source goes last.
    alSourceStop(source());
    alSourcei(source(), AL_BUFFER, 0);
}

void StreamedSound::takeBackPlayed() {
    ALint played = 0;
    alGetSourcei(source(), AL_BUFFERS_PROCESSED, &played);
    for (; played > 0 && queueCount_ > 0; --played) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source(), 1, &buffer);
        free_[freeCount_++] = queue_[queueHead_].buffer;
        queueHead_ = (queueHead_ + 1) % kBufferCount;
        --queueCount_;
    }
}

void StreamedSound::dropQueue() {
    // Rewound rather than stopped: a stopped source is one that has played all it had.
    alSourceRewind(source());
    alSourcei(source(), AL_BUFFER, 0);
    for (; queueCount_ > 0; --queueCount_) {
        free_[freeCount_++] = queue_[queueHead_].buffer;
        queueHead_ = (queueHead_ + 1) % kBufferCount;
    }
    queueHead_ = 0;
}

bool StreamedSound::queueNext(ALuint buffer) {
    const int32_t frames = decoder_->read(scratch_.data(), bufferFrames_);
    if (frames == 0) return false;
    if (!FillMixerBuffer(buffer, decoder_->format(), scratch_.data(),
                         frames * decoder_->frameBytes(), decoder_->sampleRate()))
        return false;
    alSourceQueueBuffers(source(), 1, &buffer);
    queue_[(queueHead_ + queueCount_) % kBufferCount] = {buffer, decodeFrame_, frames};
    ++queueCount_;
    --freeCount_;
    decodeFrame_ += frames;
    return true;
}

void StreamedSound::fill() {
    // One wrap to the start per turn at most: data that yields nothing after the wrap
    // must not keep the thread spinning.
    bool wrapped = false;
    while (freeCount_ > 0) {
        if (atEnd_) {
            if (!repeat_ || wrapped || !decoder_->seek(0)) return;
            atEnd_ = false;
            decodeFrame_ = 0;
            wrapped = true;
        }
        if (queueNext(free_[freeCount_ - 1])) {
            wrapped = false;
        } else {
            atEnd_ = true;
        }
    }
}

void StreamedSound::feed() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (seekTo_ >= 0) {
        atEnd_ = !decoder_->seek(seekTo_);
        decodeFrame_ = seekTo_;
        seekTo_ = -1;
    }
    const ALint state = MixerSourceState(source());
    takeBackPlayed();
    fill();
    if (state == AL_PLAYING) return;
    if (queueCount_ == 0 && atEnd_ && (playing_ || state == AL_STOPPED)) {
        // Played to the end: stopped, and back at the start for the next play.
        playing_ = false;
        alSourceRewind(source());
        if (seekable_) seekTo_ = 0;
    } else if (playing_ && queueCount_ > 0) {
        // Not started yet, or the queue ran dry before the thread came back.
        alSourcePlay(source());
    }
}

void StreamedSound::play() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (playing_) return;
        playing_ = true;
        if (seekTo_ < 0) {
            if (MixerSourceState(source()) == AL_STOPPED) takeBackPlayed();
            if (queueCount_ > 0) alSourcePlay(source());
        }
    }
    device()->wake();
}

void StreamedSound::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
    alSourcePause(source());
}

bool StreamedSound::isPlaying() {
    std::lock_guard<std::mutex> lock(mutex_);
    return playing_;
}

bool StreamedSound::getRepeat() {
    std::lock_guard<std::mutex> lock(mutex_);
    return repeat_;
}

void StreamedSound::setRepeat(bool repeat) {
    std::lock_guard<std::mutex> lock(mutex_);
    repeat_ = repeat;
}

int32_t StreamedSound::getPosition() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (seekTo_ >= 0) return ClampPosition(seekTo_);
    if (queueCount_ == 0) return ClampPosition(decodeFrame_);
    const Queued& last = queue_[(queueHead_ + queueCount_ - 1) % kBufferCount];
    // The offset first, then the state: the mixer may stop the source in between (it ran
    // out of queued data), and a stopped source's offset reads 0. Only this thread starts it
    // again, so a source still playing after the offset was read was playing while it was.
    ALint offset = 0;
    alGetSourcei(source(), AL_SAMPLE_OFFSET, &offset);
    // A source that stopped by itself has played all it was given (the thread has not yet
    // taken the buffers back); its offset no longer says so.
    if (MixerSourceState(source()) == AL_STOPPED) return ClampPosition(last.start + last.frames);
    for (int i = 0; i < queueCount_; ++i) {
        const Queued& queued = queue_[(queueHead_ + i) % kBufferCount];
        if (offset < queued.frames) return ClampPosition(queued.start + offset);
        offset -= queued.frames;
    }
    return ClampPosition(last.start + last.frames);
}

void StreamedSound::setPosition(int32_t position) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!seekable_) return;
        dropQueue();
        seekTo_ = std::clamp(position, 0, length_);
        atEnd_ = false;
    }
    device()->wake();
}
