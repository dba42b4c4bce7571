#pragma once
#include <SDL.h>
#include "io/stream.h"

// Presents an IStream to SDL (and so to SDL_image) as an SDL_RWops: read, write, seek
// from the start, the current position or the end, and tell. Lives for one load or save
// call and holds a reference to the stream meanwhile. SDL must never free it: pass
// freesrc 0 and never call SDL_RWclose on it.
//
// A read counts whole objects, as SDL's own readers do, and is 0 at the end of the stream.
// Some decoders ignore that count (SDL_image's PNG reader hands libpng whatever its buffer
// held before), so a read also zeroes every byte the stream did not supply: past the end a
// decoder sees zeros, which no format takes for more structure, never stale bytes that
// repeat a chunk header forever.
class StreamRWops {
public:
    explicit StreamRWops(IStream* stream);
    StreamRWops(const StreamRWops&) = delete;
    StreamRWops& operator=(const StreamRWops&) = delete;

    SDL_RWops* get() { return &ops_; }
    // True once any write transferred fewer bytes than asked (SDL_image ignores that).
    bool writeFailed() const { return writeFailed_; }
    // How many reads got fewer bytes than asked: reads at or past the end, or failed ones.
    int64_t shortReads() const { return shortReads_; }

private:
    static StreamRWops* self(SDL_RWops* ops);
    static Sint64 SDLCALL sizeOp(SDL_RWops* ops);
    static Sint64 SDLCALL seekOp(SDL_RWops* ops, Sint64 offset, int whence);
    static size_t SDLCALL readOp(SDL_RWops* ops, void* buffer, size_t size, size_t count);
    static size_t SDLCALL writeOp(SDL_RWops* ops, const void* buffer, size_t size, size_t count);
    static int SDLCALL closeOp(SDL_RWops* ops);

    SDL_RWops ops_;
    Ref<IStream> stream_;
    bool writeFailed_ = false;
    int64_t shortReads_ = 0;
};
