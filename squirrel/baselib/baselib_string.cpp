// Default delegate of strings: length, number parsing, slicing, searching and case mapping.
#include <ctype.h>
#include <string.h>

#include "baselib_common.h"
#include "sqlibhelpers.h"
#include "baselib_convert.h"

namespace sqbase {
namespace {

SQInteger StringLen(HSQUIRRELVM v) {
  sq_pushinteger(v, sq_getsize(v, 1));
  return 1;
}

// Reports failure both when slot 1 yields no string and when its text is rejected, so the two
// callers need only one error path.
bool ParseSelf(HSQUIRRELVM v, int base, ParsedNumber& n) {
  const SQChar* s = nullptr;
  sq_getstring(v, 1, &s);
  return s && ParseNumber(s, base, n);
}

SQInteger StringToInteger(HSQUIRRELVM v) {
  // The stack count includes the string itself in slot 1, so a top above 1 means the script passed
  // a base.
  int base = sq_gettop(v) > 1 ? static_cast<int>(IntArg(v, 2)) : 10;
  ParsedNumber n;
  if (!ParseSelf(v, base, n)) return sq_throwerror(v, "cannot convert the string");
  sq_pushinteger(v, n.i);
  return 1;
}

SQInteger StringToFloat(HSQUIRRELVM v) {
  ParsedNumber n;
  if (!ParseSelf(v, 10, n)) return sq_throwerror(v, "cannot convert the string");
  sq_pushfloat(v, n.f);
  return 1;
}

SQInteger StringToString(HSQUIRRELVM v) {
  sq_push(v, 1);
  return 1;
}

SQInteger StringSlice(HSQUIRRELVM v) {
  const SQChar* s = nullptr;
  SQInteger len = 0;
  sq_getstringandsize(v, 1, &s, &len);
  SQInteger top = sq_gettop(v);
  SQInteger start = top > 1 ? IntArg(v, 2) : 0;
  SQInteger end = top > 2 ? IntArg(v, 3) : len;
  // The bounds must be resolved before they are used as offsets below; for "hello".slice(1, 3),
  // len is 5 and the push takes 2 bytes from offset 1, "el".
  if (const SQChar* err = ResolveSlice(len, start, end)) return sq_throwerror(v, err);
  sq_pushstring(v, s + start, end - start);
  return 1;
}

SQInteger StringFind(HSQUIRRELVM v) {
  const SQChar* s = nullptr;
  const SQChar* sub = nullptr;
  SQInteger len = 0, sublen = 0;
  sq_getstringandsize(v, 1, &s, &len);
  sq_getstringandsize(v, 2, &sub, &sublen);
  SQInteger start = sq_gettop(v) > 2 ? IntArg(v, 3) : 0;
  if (start < 0 || start >= len) return 0;  // nothing to search: null
  // A length-based search goes past zero bytes, where strstr would stop.
  const void* hit = memmem(s + start, static_cast<size_t>(len - start), sub, static_cast<size_t>(sublen));
  if (!hit) return 0;
  // The index counts from the beginning of the string, not from start: "abcabc".find("a", 1) gives
  // 3.
  sq_pushinteger(v, static_cast<SQInteger>(static_cast<const SQChar*>(hit) - s));
  return 1;
}

// Copies the string through a byte mapping; zero bytes are kept and passed over.
SQInteger MapCase(HSQUIRRELVM v, int (*map)(int)) {
  const SQChar* s = nullptr;
  SQInteger len = 0;
  sq_getstringandsize(v, 1, &s, &len);
  SQChar* out = sq_getscratchpad(v, len + 1);
  // The cast to unsigned char is needed because tolower and toupper are undefined for negative
  // values other than EOF, which bytes above 127 become where char is signed.
  for (SQInteger i = 0; i < len; ++i)
    out[i] = static_cast<SQChar>(map(static_cast<unsigned char>(s[i])));
  sq_pushstring(v, out, len);
  return 1;
}

SQInteger StringToLower(HSQUIRRELVM v) { return MapCase(v, tolower); }
SQInteger StringToUpper(HSQUIRRELVM v) { return MapCase(v, toupper); }

// Counts include the string itself, and a negative one is a minimum: -2 for find requires the
// substring and leaves the start optional, which is why the methods test sq_gettop.
const NativeEntry kStringMethods[] = {
    {"len", StringLen, 1, "s", SQI_STRING_LEN},
    {"tointeger", StringToInteger, -1, "sn"},
    {"tofloat", StringToFloat, 1, "s"},
    {"tostring", StringToString, 1, "s"},
    {"slice", StringSlice, -1, "snn"},
    {"find", StringFind, -2, "ssn"},
    {"tolower", StringToLower, 1, "s"},
    {"toupper", StringToUpper, 1, "s"},
    {"weakref", WeakrefMethod, 1, "."},
};

}  // namespace

void RegisterStringDelegate(HSQUIRRELVM v) { RegisterDelegate(v, OT_STRING, kStringMethods); }

}  // namespace sqbase
