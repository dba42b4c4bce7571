#pragma once
// The global function and constant tables of the graphics module, installed by
// RegisterGraphics in this order: colours, window, frame, drawing, (colour constants), text,
// then the drawing state added since: transform, blend mode, render target, frame size,
// vertical sync, and the blend constants.
#include "script/binding.h"

extern const FunctionEntry kColorFunctions[];
extern const FunctionEntry kWindowFunctions[];
extern const FunctionEntry kFrameFunctions[];
extern const FunctionEntry kDrawFunctions[];
extern const FunctionEntry kTransformFunctions[];
extern const FunctionEntry kBlendFunctions[];
extern const FunctionEntry kRenderTargetFunctions[];
extern const FunctionEntry kFrameSizeFunctions[];
extern const FunctionEntry kVSyncFunctions[];
extern const ConstantEntry kBlendConstants[];

// The test every function that needs the window makes first.
inline constexpr const char* kInvalidVideoState = "Invalid video state";

// Where the context has no framebuffer objects (render targets and logical frames need them).
inline constexpr const char* kRenderTargetsNotSupported = "Render targets are not supported";
