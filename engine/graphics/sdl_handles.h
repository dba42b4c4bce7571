#pragma once
#include <SDL.h>
#include "core/unique_handle.h"

// SDL's video objects, each freed by SDL's own function when its holder goes.
using SurfacePtr = UniqueHandle<SDL_Surface, SDL_FreeSurface>;
using WindowPtr = UniqueHandle<SDL_Window, SDL_DestroyWindow>;
// SDL_GLContext is a plain pointer; a context must go before its window.
using GlContextPtr = UniqueHandle<void, SDL_GL_DeleteContext>;
