/*
 * Routes SDL's callbacks for one SDL_RWops to an IStream. The constructor fills the function table
 * and stores the adapter's own address in it, through which the static callbacks get back to the
 * stream and to the two records of incomplete transfers. Those records only accumulate over the
 * adapter's life.
 */
#include "graphics/stream_rwops.h"
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Stream reads and writes are passed an int32_t byte count, so nothing larger can be handed on.
constexpr size_t kMaxTransfer = size_t(std::numeric_limits<int32_t>::max());

// SDL's seek origins, in order, as stream origins.
constexpr int32_t kOrigins[] = {IStream::BEG, IStream::CUR, IStream::END};
static_assert(RW_SEEK_SET == 0 && RW_SEEK_CUR == 1 && RW_SEEK_END == 2, "SDL seek origins");

}  // namespace

StreamRWops::StreamRWops(IStream* stream) : stream_(Ref<IStream>::share(stream)) {
    std::memset(&ops_, 0, sizeof ops_);
    ops_.size = sizeOp;
    ops_.seek = seekOp;
    ops_.read = readOp;
    ops_.write = writeOp;
    ops_.close = closeOp;
    ops_.type = SDL_RWOPS_UNKNOWN;
    // A copied or moved adapter would leave ops_ pointing at the old object.
    ops_.hidden.unknown.data1 = this;
}

StreamRWops* StreamRWops::self(SDL_RWops* ops) {
    return static_cast<StreamRWops*>(ops->hidden.unknown.data1);
}

Sint64 StreamRWops::sizeOp(SDL_RWops*) { return -1; }  // unknown: readers seek instead

Sint64 StreamRWops::seekOp(SDL_RWops* ops, Sint64 offset, int whence) {
    IStream* stream = self(ops)->stream_.get();
    if (whence < 0 || whence > 2) return -1;
    if (whence == RW_SEEK_CUR && offset == 0) return stream->tell();  // SDL's tell
    // The stream seeks by int32_t; narrowing a larger offset would land somewhere else.
    if (offset < std::numeric_limits<int32_t>::min() ||
        offset > std::numeric_limits<int32_t>::max())
        return -1;
    if (!stream->seek(int32_t(offset), kOrigins[whence])) return -1;
    return stream->tell();
}

size_t StreamRWops::readOp(SDL_RWops* ops, void* buffer, size_t size, size_t count) {
    StreamRWops* me = self(ops);
    if (size == 0 || count == 0) return 0;
    // Beyond any stream's reach: a decoder's size gone wrong, whose buffer is not to be
    // trusted with that many zeros either.
    if (count > std::numeric_limits<size_t>::max() / size || size * count > kMaxTransfer) {
        ++me->shortReads_;
        return 0;
    }
    const size_t total = size * count;
    const int32_t got = me->stream_->read(buffer, int32_t(total));
    if (got < 0) SDL_Error(SDL_EFREAD);
    // A failed read counts as nothing supplied, so the whole buffer is zeroed below.
    const size_t supplied = got > 0 ? size_t(got) : 0;
    if (supplied < total) {
        std::memset(static_cast<uint8_t*>(buffer) + supplied, 0, total - supplied);
        ++me->shortReads_;
    }
    // With size 4 and count 4, 10 bytes supplied means 6 zeroed and 10 / 4 = 2 whole objects
    // reported.
    return supplied / size;
}

size_t StreamRWops::writeOp(SDL_RWops* ops, const void* buffer, size_t size, size_t count) {
    StreamRWops* me = self(ops);
    if (size == 0 || count == 0) return 0;
    // Dividing first catches a size * count that would wrap round and look small.
    if (count > std::numeric_limits<size_t>::max() / size || size * count > kMaxTransfer) {
        me->writeFailed_ = true;
        return 0;
    }
    size_t total = size * count;
    int32_t put = me->stream_->write(buffer, int32_t(total));
    if (put < 0 || size_t(put) != total) me->writeFailed_ = true;
    return put > 0 ? size_t(put) / size : 0;
}

// The adapter is owned by its creator; closing through SDL leaves the stream alone.
int StreamRWops::closeOp(SDL_RWops*) { return 0; }
