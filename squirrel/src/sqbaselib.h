#pragma once
#include "squirrel.h"

// Installs the base library (global functions and the default delegates' methods) into a new
// VM. Called by sq_open after the root table and the default delegate tables exist.
void sqbase_register(HSQUIRRELVM v);
