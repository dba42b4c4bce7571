// Default error handlers of the Squirrel language: compile errors and unhandled run-time errors are
// written, with the call stack and its locals, through the VM's error print function.
#pragma once
#ifndef SQSTDAUX_H
#define SQSTDAUX_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Installs the compile-error handler and the run-time error handler.
SQUIRREL_API void sqstd_seterrorhandlers(HSQUIRRELVM v);
// Writes the call stack of v and the locals of each frame through the error print function.
SQUIRREL_API void sqstd_printcallstack(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
