#pragma once

// Drawing as a new window starts it: into the frame (a render target is let go), the
// identity transform with nothing saved, alpha blending, the whole frame as the scissor box.
// A logical frame size stays. For whoever draws after a game has left its own state behind
// (an error screen drawn when the game has ended). Needs an open window.
void ResetDrawingState();
