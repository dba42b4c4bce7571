#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

// Flushes a stdio stream from a thread of its own soon after each write, so that what was
// written reaches the system (and survives the process being killed, or hanging) within
// `delay`, without a system call per write: the lines of a burst share one flush. The
// stream's own lock keeps the thread's flush and the writer's writes apart.
//
// If the thread cannot be started, every written() flushes at once instead.
class BackgroundFlush {
public:
    BackgroundFlush(std::FILE* stream, std::chrono::milliseconds delay);
    // Stops the thread and flushes what is left. The stream stays open.
    ~BackgroundFlush();
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Call after writing to the stream (on the writing thread).
    void written();

private:
    void run();

    std::FILE* stream_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;   // written since the last flush began
    bool stopping_ = false;
    std::thread thread_;     // last: starts once the members above are ready
};
