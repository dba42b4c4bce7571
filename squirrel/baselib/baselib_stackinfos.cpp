// getstackinfos: the description table of one call frame.
#include "baselib_stackinfos.h"

namespace sqbase {
namespace {

// The table index must be absolute, as the two pushes would shift a relative one. sq_newslot pops
// both key and value, leaving the stack as it was.
void SetString(HSQUIRRELVM v, SQInteger table, const SQChar* key, const SQChar* value) {
  sq_pushstring(v, key, -1);
  sq_pushstring(v, value, -1);
  sq_newslot(v, table, SQFalse);
}

}  // namespace

void PushStackInfos(HSQUIRRELVM out, HSQUIRRELVM target, SQInteger level) {
  SQStackInfos si;
  if (level < 0 || SQ_FAILED(sq_stackinfos(target, level, &si))) {
    sq_pushnull(out);
    return;
  }
  sq_newtable(out);
  SQInteger table = sq_gettop(out);
  SetString(out, table, "func", si.funcname ? si.funcname : "unknown");
  SetString(out, table, "src", si.source ? si.source : "unknown");
  sq_pushstring(out, "line", -1);
  sq_pushinteger(out, si.line);
  sq_newslot(out, table, SQFalse);

  // This key waits beneath the new table until the last sq_newslot joins the two.
  sq_pushstring(out, "locals", -1);
  sq_newtable(out);
  SQInteger locals = sq_gettop(out);
  for (SQUnsignedInteger seq = 0;; ++seq) {
    // Each call that returns a name has also pushed the local's value on the target's stack, so
    // both branches below must remove it. A null name ends the list.
    const SQChar* name = sq_getlocal(target, static_cast<SQUnsignedInteger>(level), seq);
    if (!name) break;
    sq_pushstring(out, name, -1);
    if (target == out) {
      sq_push(out, -2);  // the value sq_getlocal pushed, under the name
      sq_newslot(out, locals, SQFalse);
      sq_poptop(out);
    } else {
      // With separate stacks the value is copied across on top of its name, then dropped from the
      // target, whose stack ends up unchanged.
      sq_move(out, target, -1);
      sq_poptop(target);
      sq_newslot(out, locals, SQFalse);
    }
  }
  sq_newslot(out, table, SQFalse);
}

}  // namespace sqbase
