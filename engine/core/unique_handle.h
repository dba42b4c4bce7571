#pragma once
#include <memory>

// Owns an object of a C library and frees it with that library's own function when it goes,
// so no error path frees by hand:
//
//     using SurfacePtr = UniqueHandle<SDL_Surface, SDL_FreeSurface>;
//     SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(...));
//     if (!surface) return false;    // nothing to free
//
// Members holding handles are destroyed in reverse order of declaration: declare what
// depends on another handle (a GL context on its window) after it.
template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        if (p) Free(p);
    }
};

template <class T, auto Free>
using UniqueHandle = std::unique_ptr<T, FreeWith<Free>>;
