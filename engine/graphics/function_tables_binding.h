#pragma once
// The global function tables of the graphics module, installed by RegisterGraphics in this
// order: colours, window, frame, drawing.
#include "script/binding.h"

extern const FunctionEntry kColorFunctions[];
extern const FunctionEntry kWindowFunctions[];
extern const FunctionEntry kFrameFunctions[];
extern const FunctionEntry kDrawFunctions[];

// The test every function that needs the window makes first.
inline constexpr const char* kInvalidVideoState = "Invalid video state";
