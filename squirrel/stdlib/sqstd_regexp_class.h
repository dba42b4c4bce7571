// The regexp class of the string library.
#pragma once

#include "squirrel.h"

namespace sqstd {

// Adds the class as slot "regexp" of the table on top of the stack.
SQRESULT RegisterRegexpClass(HSQUIRRELVM v);

}  // namespace sqstd
