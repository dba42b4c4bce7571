#pragma once
// The gamepad functions and constants, which RegisterInput installs after the other input
// functions and constants.
#include "script/binding.h"

extern const FunctionEntry kGamepadFunctions[];
extern const ConstantEntry kGamepadConstants[];
