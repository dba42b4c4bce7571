// getstackinfos: the description table of one call frame.
#pragma once
#include "squirrel.h"

namespace sqbase {

// Pushes on `out` the table {func, src, line, locals} of call level `level` of `target`
// (0 is the frame running now), or null when there is no such level.
void PushStackInfos(HSQUIRRELVM out, HSQUIRRELVM target, SQInteger level);

}  // namespace sqbase
