// The regexp class: a compiled pattern held by an instance, with search, match, capture and
// subexpcount. Positions given to and returned by scripts are byte offsets into the subject.
#include "sqstd_regexp_class.h"

#include <cstring>

#include "sqstd_register.h"
#include "sqstd_rex.h"

namespace sqstd {
namespace {

// Identifies instances of the class; its address is the type tag.
const int kRegexpTypeTag = 0;
SQUserPointer RegexpTag() { return const_cast<int*>(&kRegexpTypeTag); }

SQInteger ReleaseRex(SQUserPointer p, SQInteger /*size*/) {
  sqstd_rex_free(static_cast<SQRex*>(p));
  return 1;
}

// The compiled pattern of `this`, or nullptr with the VM error set.
SQRex* Self(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, 1, &p, RegexpTag()))) {
    sq_throwerror(v, "invalid type tag");
    return nullptr;
  }
  if (!p) sq_throwerror(v, "the regexp has no compiled pattern");
  return static_cast<SQRex*>(p);
}

SQInteger RegexpConstructor(HSQUIRRELVM v) {
  const SQChar* pattern;
  SQInteger length;
  sq_getstringandsize(v, 2, &pattern, &length);
  // The compiler reads up to the first zero byte; a zero byte is no literal of a pattern.
  if (std::memchr(pattern, 0, static_cast<size_t>(length))) return sq_throwerror(v, "letter expected");
  const SQChar* error = "invalid pattern";
  SQRex* rex = sqstd_rex_compile(pattern, &error);
  if (!rex) return sq_throwerror(v, error);
  // A second constructor call replaces the pattern.
  SQUserPointer old = nullptr;
  if (SQ_SUCCEEDED(sq_getinstanceup(v, 1, &old, nullptr)) && old) sqstd_rex_free(static_cast<SQRex*>(old));
  sq_setinstanceup(v, 1, rex);
  sq_setreleasehook(v, 1, ReleaseRex);
  return 0;
}

void PushSpan(HSQUIRRELVM v, SQInteger begin, SQInteger end) {
  sq_newtableex(v, 2);
  sq_pushstring(v, "begin", 5);
  sq_pushinteger(v, begin);
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "end", 3);
  sq_pushinteger(v, end);
  sq_newslot(v, -3, SQFalse);
}

// Searches the subject (argument 1) from the start index (argument 2, default 0). False when
// nothing was found, including for a start outside the subject.
bool SearchArguments(HSQUIRRELVM v, SQRex* rex, const SQChar*& subject, const SQChar*& begin, const SQChar*& end) {
  SQInteger length;
  sq_getstringandsize(v, 2, &subject, &length);
  SQInteger start = 0;
  if (sq_gettop(v) > 2) sq_getinteger(v, 3, &start);
  if (start < 0 || start > length) return false;
  return rex->Search(subject + start, subject + length, &begin, &end);
}

SQInteger RegexpSearch(HSQUIRRELVM v) {
  SQRex* rex = Self(v);
  if (!rex) return SQ_ERROR;
  const SQChar *subject, *begin, *end;
  if (!SearchArguments(v, rex, subject, begin, end)) {
    sq_pushnull(v);
    return 1;
  }
  PushSpan(v, static_cast<SQInteger>(begin - subject), static_cast<SQInteger>(end - subject));
  return 1;
}

SQInteger RegexpCapture(HSQUIRRELVM v) {
  SQRex* rex = Self(v);
  if (!rex) return SQ_ERROR;
  const SQChar *subject, *begin, *end;
  if (!SearchArguments(v, rex, subject, begin, end)) {
    sq_pushnull(v);
    return 1;
  }
  sq_newarray(v, 0);
  for (const RexSpan& span : rex->captures) {
    // A group that took no part in the match reports 0, 0.
    if (span.begin)
      PushSpan(v, static_cast<SQInteger>(span.begin - subject), static_cast<SQInteger>(span.end - subject));
    else
      PushSpan(v, 0, 0);
    sq_arrayappend(v, -2);
  }
  return 1;
}

SQInteger RegexpMatch(HSQUIRRELVM v) {
  SQRex* rex = Self(v);
  if (!rex) return SQ_ERROR;
  const SQChar* subject;
  SQInteger length;
  sq_getstringandsize(v, 2, &subject, &length);
  sq_pushbool(v, rex->Match(subject, subject + length) ? SQTrue : SQFalse);
  return 1;
}

SQInteger RegexpSubexpCount(HSQUIRRELVM v) {
  SQRex* rex = Self(v);
  if (!rex) return SQ_ERROR;
  sq_pushinteger(v, rex->captureCount);
  return 1;
}

SQInteger RegexpTypeof(HSQUIRRELVM v) {
  sq_pushstring(v, "regexp", -1);
  return 1;
}

const SQRegFunction kRegexpMethods[] = {
    {"constructor", RegexpConstructor, 2, "xs"},
    {"search", RegexpSearch, -2, "xsn"},
    {"match", RegexpMatch, 2, "xs"},
    {"capture", RegexpCapture, -2, "xsn"},
    {"subexpcount", RegexpSubexpCount, 1, "x"},
    {"_typeof", RegexpTypeof, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT RegisterRegexpClass(HSQUIRRELVM v) {
  sq_pushstring(v, "regexp", -1);
  if (SQ_FAILED(sq_newclass(v, SQFalse))) {
    sq_pop(v, 1);
    return SQ_ERROR;
  }
  sq_settypetag(v, -1, RegexpTag());
  RegisterFunctions(v, kRegexpMethods);
  return sq_newslot(v, -3, SQFalse);
}

}  // namespace sqstd
