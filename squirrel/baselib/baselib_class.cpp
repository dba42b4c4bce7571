// Default delegates of classes and instances: attributes, members, raw access, instancing.
#include "baselib_common.h"
#include "baselib_raw.h"

namespace sqbase {
namespace {

// A null key reads the attributes of the class itself instead of those of a member. The key is
// pushed again because sq_getattributes takes it from the top of the stack.
SQInteger ClassGetAttributes(HSQUIRRELVM v) {
  sq_push(v, 2);
  if (SQ_FAILED(sq_getattributes(v, 1))) return sq_throwerror(v, "wrong index");
  return 1;
}

SQInteger ClassSetAttributes(HSQUIRRELVM v) {
  sq_push(v, 2);
  sq_push(v, 3);
  if (SQ_FAILED(sq_setattributes(v, 1))) return sq_throwerror(v, "wrong index");
  return 1;  // the previous attributes
}

// newmember/rawnewmember(key, value, [attributes], [static])
SQInteger AddMember(HSQUIRRELVM v, SQRESULT (*add)(HSQUIRRELVM, SQInteger, SQBool)) {
  // Taken before the pushes below, which would otherwise count as arguments. Index 1 is the class,
  // 2 the key, 3 the value, 4 the attributes and 5 the static flag.
  SQInteger top = sq_gettop(v);
  SQBool isStatic = SQFalse;
  if (top > 4) sq_tobool(v, 5, &isStatic);
  sq_push(v, 2);
  sq_push(v, 3);
  // The API call expects key, value and attributes on the stack, so missing attributes are filled
  // in with null.
  if (top > 3) sq_push(v, 4);
  else sq_pushnull(v);
  if (SQ_FAILED(add(v, 1, isStatic))) return SQ_ERROR;
  return 0;
}

// This form honours the class's _newmember metamethod; the raw form below bypasses it.
SQInteger ClassNewMember(HSQUIRRELVM v) { return AddMember(v, sq_newmember); }
SQInteger ClassRawNewMember(HSQUIRRELVM v) { return AddMember(v, sq_rawnewmember); }

// Creates the instance without running the constructor, so members hold just their class defaults.
SQInteger ClassInstance(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_createinstance(v, 1))) return SQ_ERROR;
  return 1;
}

// Yields null for a class that has no base.
SQInteger ClassGetBase(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_getbase(v, 1))) return SQ_ERROR;
  return 1;
}

SQInteger InstanceGetClass(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_getclass(v, 1))) return SQ_ERROR;
  return 1;
}

// A count of -3 means at least three values including `this`, so key and value are required while
// attributes and the static flag stay optional. A mask shorter than the argument list leaves the
// remaining arguments untyped.
const NativeEntry kClassMethods[] = {
    {"getattributes", ClassGetAttributes, 2, "y."},
    {"setattributes", ClassSetAttributes, 3, "y.."},
    {"rawin", RawInMethod, 2, "y"},
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
    {"rawget", RawGetMethod, 2, "y"},
    {"rawset", RawSetMethod, 3, "y"},
    {"newmember", ClassNewMember, -3, "y"},
    {"rawnewmember", ClassRawNewMember, -3, "y"},
    {"instance", ClassInstance, 1, "y"},
    {"getbase", ClassGetBase, 1, "y"},
};

const NativeEntry kInstanceMethods[] = {
    {"getclass", InstanceGetClass, 1, "x"},
    {"rawin", RawInMethod, 2, "x"},
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
    {"rawget", RawGetMethod, 2, "x"},
    {"rawset", RawSetMethod, 3, "x"},
};

}  // namespace

void RegisterClassDelegates(HSQUIRRELVM v) {
  RegisterDelegate(v, OT_CLASS, kClassMethods);
  RegisterDelegate(v, OT_INSTANCE, kInstanceMethods);
}

}  // namespace sqbase
