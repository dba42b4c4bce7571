// Standard math library of the Squirrel language: abs, fabs, the trigonometric, exponential and
// rounding functions, rand/srand and the constants PI and RAND_MAX.
#pragma once
#ifndef SQSTDMATH_H
#define SQSTDMATH_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registers the library into the table on top of the stack (the stack is left as it was).
SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
