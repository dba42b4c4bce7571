// Default delegate of tables, and the raw slot methods that classes and instances share.
#include "baselib_common.h"
#include "baselib_raw.h"

namespace sqbase {

// The key is copied to the top because sq_rawget takes it from there and, on success, leaves the
// value in its place to be returned.
SQInteger RawGetMethod(HSQUIRRELVM v) {
  sq_push(v, 2);
  if (SQ_FAILED(sq_rawget(v, 1))) return sq_throwerror(v, "the index doesn't exist");
  return 1;
}

SQInteger RawSetMethod(HSQUIRRELVM v) {
  if (sq_gettype(v, 2) == OT_NULL) return sq_throwerror(v, "null key");
  // sq_rawset expects the key below the value, so the order of these pushes matters.
  sq_push(v, 2);
  sq_push(v, 3);
  if (SQ_FAILED(sq_rawset(v, 1))) return SQ_ERROR;
  return 0;
}

// A null key answers false without a lookup. After a hit the fetched value stays under the bool,
// which is harmless because only the top is returned.
SQInteger RawInMethod(HSQUIRRELVM v) {
  bool found = false;
  if (sq_gettype(v, 2) != OT_NULL) {
    sq_push(v, 2);
    found = SQ_SUCCEEDED(sq_rawget(v, 1));
    // a failed lookup can leave an error behind; the answer here is just "no"
    if (!found) sq_reseterror(v);
  }
  sq_pushbool(v, found ? SQTrue : SQFalse);
  return 1;
}

namespace {

SQInteger TableLen(HSQUIRRELVM v) {
  sq_pushinteger(v, sq_getsize(v, 1));
  return 1;
}

SQInteger TableRawDelete(HSQUIRRELVM v) {
  if (sq_gettype(v, 2) == OT_NULL) return 0;
  // The height is taken before the key is pushed, so the final test can tell whether the deletion
  // left the removed value on the stack. If not, the script receives null, as it does for a null
  // key or a failed deletion.
  SQInteger top = sq_gettop(v);
  sq_push(v, 2);
  if (SQ_FAILED(sq_rawdeleteslot(v, 1, SQTrue))) {
    sq_reseterror(v);
    return 0;
  }
  return sq_gettop(v) > top ? 1 : 0;
}

SQInteger TableClear(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_clear(v, 1))) return SQ_ERROR;
  return 0;
}

// The mask "to|t" lets the argument be a table or null, and null removes the delegate. The table
// itself is returned, so calls can be chained.
SQInteger TableSetDelegate(HSQUIRRELVM v) {
  sq_push(v, 2);
  if (SQ_FAILED(sq_setdelegate(v, 1))) return SQ_ERROR;
  sq_push(v, 1);
  return 1;
}

SQInteger TableGetDelegate(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_getdelegate(v, 1))) return SQ_ERROR;
  return 1;
}

// Counts include the table itself, so rawset's 3 means table, key and value; RawSetMethod can
// therefore read index 3 unchecked.
const NativeEntry kTableMethods[] = {
    {"len", TableLen, 1, "t"},
    {"rawget", RawGetMethod, 2, "t"},
    {"rawset", RawSetMethod, 3, "t"},
    {"rawdelete", TableRawDelete, 2, "t"},
    {"rawin", RawInMethod, 2, "t"},
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
    {"clear", TableClear, 1, "t"},
    {"setdelegate", TableSetDelegate, 2, "to|t"},
    {"getdelegate", TableGetDelegate, 1, "t"},
};

}  // namespace

void RegisterTableDelegate(HSQUIRRELVM v) { RegisterDelegate(v, OT_TABLE, kTableMethods); }

}  // namespace sqbase
