// Methods that describe a value's internals (generator state, closure details).
#pragma once
#include "squirrel.h"

namespace sqbase {

SQInteger ClosureGetInfos(HSQUIRRELVM v);  // function.getinfos()
void RegisterGeneratorDelegate(HSQUIRRELVM v);

}  // namespace sqbase
