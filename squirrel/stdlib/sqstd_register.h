// Installs tables of native functions into the table on top of the stack.
#pragma once

#include "squirrel.h"

namespace sqstd {

// Each entry becomes a slot holding a native closure named after it, with its parameter check.
// The table ends with an entry whose name is nullptr.
inline void RegisterFunctions(HSQUIRRELVM v, const SQRegFunction* functions) {
  for (const SQRegFunction* f = functions; f->name; ++f) {
    sq_pushstring(v, f->name, -1);
    sq_newclosure(v, f->f, 0);
    sq_setparamscheck(v, f->nparamscheck, f->typemask);
    sq_setnativeclosurename(v, -1, f->name);
    sq_newslot(v, -3, SQFalse);
  }
}

}  // namespace sqstd
