/*
 * Keeps the registered flushes in a doubly linked list threaded through the objects themselves, so
 * registering allocates nothing.
 */
#include "core/emergency_exit.h"

#include <unistd.h>

namespace {

EmergencyFlush* g_newest = nullptr;  // the list of registered flushes, newest first

}  // namespace

EmergencyFlush::EmergencyFlush(Flush flush, void* data)
    : flush_(flush), data_(data), previous_(g_newest) {
    if (previous_) previous_->next_ = this;
    g_newest = this;
}

EmergencyFlush::~EmergencyFlush() {
    // Unlinks from any position, so flushes may go in any order; with no next_, this was the
    // newest.
    if (previous_) previous_->next_ = next_;
    if (next_)
        next_->previous_ = previous_;
    else
        g_newest = previous_;
}

void EndProcessNow(int exitCode) {
    for (EmergencyFlush* f = g_newest; f; f = f->previous_) f->flush_(f->data_);
    _exit(exitCode);
}
