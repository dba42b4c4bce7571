#include "core/background_flush.h"

#include <system_error>

BackgroundFlush::BackgroundFlush(std::FILE* stream, std::chrono::milliseconds delay)
    : stream_(stream), delay_(delay) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // no thread: written() flushes itself
    }
}

BackgroundFlush::~BackgroundFlush() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    std::fflush(stream_);
}

void BackgroundFlush::written() {
    if (!thread_.joinable()) {
        std::fflush(stream_);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_) return;  // the coming flush takes this write too
    pending_ = true;
    wake_.notify_one();
}

void BackgroundFlush::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (stopping_) return;  // the destructor flushes
        // What is written meanwhile joins this flush.
        wake_.wait_for(lock, delay_, [this] { return stopping_; });
        // Cleared before flushing: a write after this point starts the next round.
        pending_ = false;
        lock.unlock();
        std::fflush(stream_);
        lock.lock();
    }
}
