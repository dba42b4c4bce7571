// Compiles Squirrel source into a function prototype.
#pragma once
#include "sqobject.h"

struct SQVM;

// On success stores the main function prototype in out. On failure sets the error text,
// line and column in the out-parameters and returns false. Never crashes on any input.
bool SQ_Compile(SQVM* vm, SQLEXREADFUNC rg, SQUserPointer up, const char* sourcename, SQObjectPtr& out,
                SQObjectPtr& err, SQInteger& errline, SQInteger& errcolumn);
