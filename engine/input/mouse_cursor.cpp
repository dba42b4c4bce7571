#include <SDL.h>

#include "input/input.h"

// The video module hides the cursor when it starts; SDL keeps the choice for every window.
void ShowMouseCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

bool IsMouseCursorVisible() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }
