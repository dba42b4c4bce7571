#pragma once
#include <cstdint>

// How a drawn colour is combined with what the frame (or render target) holds. The values
// are the script constants BLEND_ALPHA ... BLEND_NONE; they follow raylib's numbering of the
// modes it shares (alpha 0, additive 1, multiplied 2).
enum class BlendMode : int32_t {
    Alpha = 0,     // source x alpha + frame x (1 - alpha): OpenGL's state when the window opens
    Add = 1,       // source x alpha + frame
    Multiply = 2,  // frame x source
    Replace = 3,   // BLEND_NONE: the source replaces the frame, alpha included (not "None":
                   // X11 defines that name)
};

inline bool IsBlendMode(int64_t value) { return value >= 0 && value <= 3; }
