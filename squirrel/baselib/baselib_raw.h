// Raw slot access without delegation: shared by the table, class and instance delegates.
#pragma once
#include "squirrel.h"

namespace sqbase {

SQInteger RawGetMethod(HSQUIRRELVM v);  // (key) -> value, error if missing
SQInteger RawSetMethod(HSQUIRRELVM v);  // (key, value)
SQInteger RawInMethod(HSQUIRRELVM v);   // (key) -> bool

}  // namespace sqbase
