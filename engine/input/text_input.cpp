#include <SDL.h>

#include "input/input.h"

// SDL's own switch; while it is off SDL drops typed text instead of queueing it.
void StartTextInput() { SDL_StartTextInput(); }

void StopTextInput() { SDL_StopTextInput(); }

bool IsTextInputActive() { return SDL_IsTextInputActive() == SDL_TRUE; }
