// Operators and the object protocol (get, set, new slot, delete, clone, iteration) with
// their metamethods and error messages.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include "sqvm.h"

// ---------- errors ----------
bool SQVM::Raise_Error(const char* fmt, ...) {
  // The text is cut at 511 characters to fit the buffer and is still zero-terminated. It becomes a
  // script string in _lasterror, and the constant false lets an operator fail in one statement
  // with return Raise_Error(...).
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  _lasterror = SQObjectPtr(_ss(this)->Str(buf));
  return false;
}

// Values as error messages quote them: numbers and strings (cut to 50 characters) by value,
// everything else by type name.
SQString* SQVM::PrintObjVal(const SQObject& o) {
  char buf[64];
  switch (o._type) {
    case OT_STRING:
      // Cutting long strings keeps an error message from being filled by one operand. The cut text
      // is a separate string object; the operand itself is unchanged.
      if (_string(o)->_len > 50) return _ss(this)->Str(_string(o)->_val, 50);
      return _string(o);
    case OT_INTEGER: snprintf(buf, sizeof(buf), "%d", (int)_integer(o)); return _ss(this)->Str(buf);
    case OT_FLOAT: snprintf(buf, sizeof(buf), "%.14g", (double)_float(o)); return _ss(this)->Str(buf);
    default: return _ss(this)->Str(GetTypeName(o._type));
  }
}

bool SQVM::Raise_IdxError(const SQObject& key) {
  // PrintObjVal may have just made this string, so the SQObjectPtr holds it until Raise_Error has
  // formatted its bytes.
  SQObjectPtr s(PrintObjVal(key));
  return Raise_Error("the index '%s' does not exist", _string(s)->_val);
}

bool SQVM::Raise_CompareError(const SQObject& a, const SQObject& b) {
  // Both texts need their own holder, since the two raw _val pointers must stay valid together
  // while the message is formatted.
  SQObjectPtr s1(PrintObjVal(a)), s2(PrintObjVal(b));
  return Raise_Error("comparison between '%s' and '%s'", _string(s1)->_val, _string(s2)->_val);
}

// The order of this table, not the order of the mask bits, decides the order in which a parameter
// error lists the accepted types.
static const struct { SQInteger mask; const char* name; } kTypeNames[] = {
    {_RT_NULL, "null"}, {_RT_INTEGER, "integer"}, {_RT_FLOAT, "float"}, {_RT_BOOL, "bool"},
    {_RT_STRING, "string"}, {_RT_TABLE, "table"}, {_RT_ARRAY, "array"},
    {_RT_USERDATA, "userdata"}, {_RT_CLOSURE, "function"}, {_RT_NATIVECLOSURE, "function"},
    {_RT_GENERATOR, "generator"}, {_RT_USERPOINTER, "userpointer"}, {_RT_THREAD, "thread"},
    {_RT_FUNCPROTO, "function"}, {_RT_CLASS, "class"}, {_RT_INSTANCE, "instance"},
    {_RT_WEAKREF, "weakref"},
};

bool SQVM::Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type) {
  std::string exp;
  for (auto& t : kTypeNames) {
    // A mask of _RT_INTEGER | _RT_FLOAT gives "integer|float". The separator goes in only once exp
    // has text, so the list neither starts nor ends with a bar.
    if (typemask & t.mask) {
      if (!exp.empty()) exp += "|";
      exp += t.name;
    }
  }
  return Raise_Error("parameter %d has an invalid type '%s' ; expected: '%s'", (int)nparam,
                     GetTypeName((SQObjectType)type), exp.c_str());
}

// ---------- conversions ----------
void SQ_FloatToString(SQFloat f, char* buf, size_t n) { snprintf(buf, n, "%g", (double)f); }

// Writes the decimal text of i with a terminating zero and returns its length without the zero.
// There is no size argument: buf must hold 12 bytes, enough for "-2147483648" and the zero.
SQInteger SQ_IntegerText(SQInteger i, char* buf) {
  // digits from the end of a local buffer; the most negative integer has no positive twin
  char tmp[16];
  // Digits come out lowest first, so p moves backwards from the end. For -120 the loop stores '0',
  // '2', '1', then the sign goes in front, leaving p four bytes before the end and n = 4.
  char* p = tmp + sizeof(tmp);
  // Negating in unsigned arithmetic is defined for each input: -2147483648 becomes 2147483648,
  // which an int32_t could not hold.
  uint32_t u = i < 0 ? 0u - (uint32_t)i : (uint32_t)i;
  // The test comes after the first digit so that zero is written as "0" rather than as an empty
  // text.
  do {
    *--p = (char)('0' + u % 10);
    u /= 10;
  } while (u);
  if (i < 0) *--p = '-';
  SQInteger n = (SQInteger)(tmp + sizeof(tmp) - p);
  memcpy(buf, p, (size_t)n);
  buf[n] = 0;
  return n;
}

// Text of a value without running any metamethod; buf must hold kPlainTextSize bytes. A string
// passed here would get the default form with its address, so callers handle strings before they
// call.
SQInteger SQ_PlainText(const SQObject& o, char* buf) {
  switch (o._type) {
    case OT_INTEGER: return SQ_IntegerText(_integer(o), buf);
    // With "%g" a float keeps six significant digits: 1234567.0 gives "1.23457e+06". Error
    // messages use more digits, through PrintObjVal.
    case OT_FLOAT: SQ_FloatToString(_float(o), buf, kPlainTextSize); return (SQInteger)strlen(buf);
    case OT_BOOL: return snprintf(buf, kPlainTextSize, "%s", _integer(o) ? "true" : "false");
    case OT_NULL: return snprintf(buf, kPlainTextSize, "(null : 0x(nil))");
    default: return snprintf(buf, kPlainTextSize, "(%s : %p)", GetTypeName(o._type), (void*)_refcounted(o));
  }
}

SQString* SQ_ToStringPlain(SQSharedState* ss, const SQObject& o) {
  // A string is returned as the same object, so converting one allocates nothing.
  if (o._type == OT_STRING) return _string(o);
  char buf[kPlainTextSize];
  SQInteger n = SQ_PlainText(o, buf);
  return ss->Str(buf, n);
}

// On success res is a string whichever path was taken; ConcatText relies on this when it reads the
// result with _string.
bool SQVM::ToString(const SQObjectPtr& o, SQObjectPtr& res) {
  if (o._type == OT_INSTANCE || o._type == OT_TABLE || o._type == OT_USERDATA) {
    SQObjectPtr mm;
    bool has = false;
    // Class metamethods sit in an array indexed by MT_ number, where null means undefined. Tables
    // instead look the metamethod up by name in their delegate. The operators below repeat this
    // split.
    if (o._type == OT_INSTANCE) { mm = _instance(o)->_class->_metamethods[MT_TOSTRING]; has = !mm.IsNull(); }
    else if (o._type == OT_TABLE && _table(o)->_delegate) {
      has = _table(o)->_delegate->Get(_ss(this)->_metamethodnames[MT_TOSTRING], mm);
    }
    if (has) {
      // An error thrown inside _tostring fails the whole conversion; the default text is no
      // substitute for it.
      if (!CallMeta1(mm, o, res)) return false;
      if (res._type == OT_STRING) return true;
      // a _tostring giving something else leaves the default text
    }
  }
  // This also overwrites a non-string result that a _tostring may have left in res.
  res = SQObjectPtr(SQ_ToStringPlain(_ss(this), o));
  return true;
}

// The bytes of an operand of a concatenation: a string's own, a number's text written into
// buf, or the string ToString gives (held in hold) for values that may have a _tostring.
bool SQVM::ConcatText(const SQObjectPtr& o, char* buf, SQObjectPtr& hold, const char*& text, SQInteger& len) {
  // text points into o, buf or hold, so all three must outlive its use. Strings and plain values
  // avoid creating a temporary string object.
  switch (o._type) {
    case OT_STRING:
      text = _string(o)->_val;
      len = _string(o)->_len;
      return true;
    case OT_INSTANCE:
    case OT_TABLE:
    case OT_USERDATA:
      // These types go through ToString because it may call script code; hold then owns the string
      // that text points into.
      if (!ToString(o, hold)) return false;
      text = _string(hold)->_val;
      len = _string(hold)->_len;
      return true;
    default:
      len = SQ_PlainText(o, buf);
      text = buf;
      return true;
  }
}

// Builds the result from two byte ranges, so 5 + "a" allocates no string for the 5. The holders
// and buffers live to the end of the function, past the Concat call that reads them.
bool SQVM::StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest) {
  char abuf[kPlainTextSize], bbuf[kPlainTextSize];
  SQObjectPtr ahold, bhold;
  const char *a, *b;
  SQInteger l, r;
  // The left operand is converted first; if its _tostring fails, the right one is not converted.
  if (!ConcatText(str, abuf, ahold, a, l) || !ConcatText(obj, bbuf, bhold, b, r)) return false;
  // The sum is taken in 64 bits because two large lengths could overflow a 32-bit integer and slip
  // under the limit.
  if ((int64_t)l + r > 0x3fffffff) return Raise_Error("out of memory");
  dest = SQObjectPtr(SQString::Concat(_ss(this), a, l, b, r));
  return true;
}

// A _typeof metamethod decides the result alone: whatever it returns is stored in dest, with no
// check that it is a string. Other values give their built-in type name.
bool SQVM::TypeOf(const SQObjectPtr& obj, SQObjectPtr& dest) {
  if (obj._type == OT_INSTANCE) {
    SQObjectPtr& mm = _instance(obj)->_class->_metamethods[MT_TYPEOF];
    if (!mm.IsNull()) return CallMeta1(mm, obj, dest);
  } else if (obj._type == OT_TABLE && _table(obj)->_delegate) {
    SQObjectPtr mm;
    if (_table(obj)->_delegate->Get(_ss(this)->_metamethodnames[MT_TYPEOF], mm)) return CallMeta1(mm, obj, dest);
  }
  dest = SQObjectPtr(_ss(this)->Str(GetTypeName(obj._type)));
  return true;
}

// ---------- arithmetic ----------
static const char* ArithName(SQInteger op) {
  switch (op) {
    case '+': return "+";
    case '-': return "-";
    case '*': return "*";
    case '/': return "/";
    case '%': return "%";
    default: return "?";
  }
}

bool SQVM::ArithMetaMethod(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, SQObjectPtr& dest) {
  // Last resort of ARITH_OP. Only the left operand is asked for a metamethod, so with v an
  // instance having _add, v + 1 calls it while 1 + v raises the type error.
  SQMetaMethod mm;
  switch (op) {
    case '+': mm = MT_ADD; break;
    case '-': mm = MT_SUB; break;
    case '/': mm = MT_DIV; break;
    case '*': mm = MT_MUL; break;
    default: mm = MT_MODULO; break;
  }
  SQObjectPtr closure;
  bool has = false;
  if (o1._type == OT_INSTANCE) { closure = _instance(o1)->_class->_metamethods[mm]; has = !closure.IsNull(); }
  else if (o1._type == OT_TABLE && _table(o1)->_delegate) has = _table(o1)->_delegate->Get(_ss(this)->_metamethodnames[mm], closure);
  else if (o1._type == OT_USERDATA && _userdata(o1)->_delegate) has = _userdata(o1)->_delegate->Get(_ss(this)->_metamethodnames[mm], closure);
  if (has) return CallMeta2(closure, o1, o2, dest);
  return Raise_Error("arith op %s on between '%s' and '%s'", ArithName(op), GetTypeName(o1._type), GetTypeName(o2._type));
}

bool SQVM::ARITH_OP(SQInteger op, SQObjectPtr& dest, const SQObjectPtr& o1, const SQObjectPtr& o2) {
  // The raw types are single bits, so the combined mask tests both operands at once: it equals
  // _RT_INTEGER only when both are integers.
  SQInteger tmask = (SQInteger)(_RAW_TYPE(o1._type) | _RAW_TYPE(o2._type));
  if (tmask == _RT_INTEGER) {
    int32_t a = _integer(o1), b = _integer(o2);
    switch (op) {
      // Addition, subtraction and multiplication wrap around: 2147483647 + 1 gives -2147483648.
      // The unsigned detour is needed because signed overflow is undefined in C++.
      case '+': dest.SetInt((SQInteger)((uint32_t)a + (uint32_t)b)); return true;
      case '-': dest.SetInt((SQInteger)((uint32_t)a - (uint32_t)b)); return true;
      case '*': dest.SetInt((SQInteger)((uint32_t)a * (uint32_t)b)); return true;
      case '/':
        if (b == 0) return Raise_Error("division by zero");
        // The quotient 2147483648 does not fit in 32 bits, and the division would be undefined
        // behaviour (a processor trap on x86). Other quotients truncate towards zero: -7 / 2 is
        // -3.
        if (a == INT32_MIN && b == -1) return Raise_Error("integer overflow");
        dest.SetInt(a / b);
        return true;
      case '%':
        if (b == 0) return Raise_Error("modulo by zero");
        // Any integer modulo -1 is 0. Answering here avoids INT32_MIN % -1, which is undefined in
        // C++ although its mathematical result is zero.
        if (b == -1) { dest.SetInt(0); return true; }
        dest.SetInt(a % b);
        return true;
    }
  }
  // One float operand makes the operation a float one: 7 / 2.0 gives 3.5, while 7 / 2 gives 3.
  // There is no zero check here, so the divisor 0.0 follows floating-point rules instead of
  // raising an error.
  if (tmask == (_RT_INTEGER | _RT_FLOAT) || tmask == _RT_FLOAT) {
    SQFloat a = o1._type == OT_INTEGER ? (SQFloat)_integer(o1) : _float(o1);
    SQFloat b = o2._type == OT_INTEGER ? (SQFloat)_integer(o2) : _float(o2);
    switch (op) {
      case '+': dest.SetFloat(a + b); return true;
      case '-': dest.SetFloat(a - b); return true;
      case '*': dest.SetFloat(a * b); return true;
      case '/': dest.SetFloat(a / b); return true;
      case '%': dest.SetFloat(fmodf(a, b)); return true;
    }
  }
  // Concatenation is tried before metamethods, so "a" + instance uses the instance's _tostring and
  // not an _add. Two numbers have already returned above.
  if (op == '+' && (o1._type == OT_STRING || o2._type == OT_STRING)) return StringCat(o1, o2, dest);
  return ArithMetaMethod(op, o1, o2, dest);
}

bool SQVM::BW_OP(SQInteger op, SQObjectPtr& dest, const SQObjectPtr& o1, const SQObjectPtr& o2) {
  // Both operands must be integers: floats are not converted and no metamethod is consulted.
  if (o1._type != OT_INTEGER || o2._type != OT_INTEGER) {
    const char* name = "";
    switch (op) {
      case OP_BAND: name = "&"; break;
      case OP_BOR: name = "|"; break;
      case OP_BXOR: name = "^"; break;
      case OP_SHL: name = "<<"; break;
      case OP_SHR: name = ">>"; break;
      case OP_USHR: name = ">>>"; break;
    }
    (void)name;
    return Raise_Error("bitwise op between '%s' and '%s'", GetTypeName(o1._type), GetTypeName(o2._type));
  }
  int32_t a = _integer(o1), b = _integer(o2);
  switch (op) {
    case OP_BAND: dest.SetInt(a & b); break;
    case OP_BOR: dest.SetInt(a | b); break;
    case OP_BXOR: dest.SetInt(a ^ b); break;
    // Masking keeps the count within 0..31, since shifting a 32-bit value by 32 or more is
    // undefined. So 1 << 33 shifts by 1 and gives 2.
    case OP_SHL: dest.SetInt((SQInteger)((uint32_t)a << (b & 31))); break;
    // The signed operand keeps its sign: -8 >> 1 gives -4.
    case OP_SHR: dest.SetInt(a >> (b & 31)); break;
    // The unsigned operand is filled with zeros from the left: -8 >>> 28 gives 15.
    case OP_USHR: dest.SetInt((SQInteger)((uint32_t)a >> (b & 31))); break;
  }
  return true;
}

bool SQVM::NEG_OP(SQObjectPtr& dest, const SQObjectPtr& o) {
  switch (o._type) {
    // Wraps like the other integer operators: negating -2147483648 gives the same number back.
    case OT_INTEGER: dest.SetInt((SQInteger)(0u - (uint32_t)_integer(o))); return true;
    case OT_FLOAT: dest.SetFloat(-_float(o)); return true;
    case OT_TABLE:
    case OT_USERDATA:
    case OT_INSTANCE: {
      // A table or userdata without a delegate, or one whose delegate has no _unm, ends at the
      // error below, as does an instance whose class defines none.
      SQObjectPtr mm;
      bool has = false;
      if (o._type == OT_INSTANCE) { mm = _instance(o)->_class->_metamethods[MT_UNM]; has = !mm.IsNull(); }
      else if (o._type == OT_TABLE && _table(o)->_delegate) has = _table(o)->_delegate->Get(_ss(this)->_metamethodnames[MT_UNM], mm);
      else if (o._type == OT_USERDATA && _userdata(o)->_delegate) has = _userdata(o)->_delegate->Get(_ss(this)->_metamethodnames[MT_UNM], mm);
      if (has) return CallMeta1(mm, o, dest);
      break;
    }
    default: break;
  }
  return Raise_Error("attempt to negate a %s", GetTypeName(o._type));
}

// ---------- comparison ----------
bool SQVM::IsEqual(const SQObject& o1, const SQObject& o2) {
  // Equality raises no error and calls no metamethod; a _cmp has no influence here, unlike in
  // ObjCmp.
  if (o1._type == o2._type) {
    // Floats are compared by their bits: a NaN equals an identical NaN, while 0.0 and -0.0 differ.
    if (o1._type == OT_FLOAT) return memcmp(&o1._unVal.fFloat, &o2._unVal.fFloat, 4) == 0;
    if (o1._type == OT_STRING) return SQ_StringEq(_string(o1), _string(o2));
    return o1._unVal.raw == o2._unVal.raw;
  }
  // Mixed numbers are compared as floats, by value. The integer may be rounded on the way:
  // 16777217 equals 16777216.0, because a 32-bit float cannot hold the odd number.
  if (o1._type == OT_INTEGER && o2._type == OT_FLOAT) return (SQFloat)_integer(o1) == _float(o2);
  if (o1._type == OT_FLOAT && o2._type == OT_INTEGER) return _float(o1) == (SQFloat)_integer(o2);
  return false;
}

bool SQVM::ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& res) {
  // Three-way order: negative, zero or positive in res. False means that an error was raised and
  // res must not be used.
  SQObjectType t1 = o1._type, t2 = o2._type;
  if (t1 == t2) {
    switch (t1) {
      case OT_STRING: {
        // C string order: a zero byte ends the comparison
        int c = strcmp(_string(o1)->_val, _string(o2)->_val);
        res = c < 0 ? -1 : (c > 0 ? 1 : 0);
        return true;
      }
      case OT_INTEGER: res = _integer(o1) < _integer(o2) ? -1 : (_integer(o1) > _integer(o2) ? 1 : 0); return true;
      case OT_FLOAT:
        // equal bits are equal; otherwise ordered by '<' (so -0.0 and NaN compare as greater)
        if (memcmp(&o1._unVal.fFloat, &o2._unVal.fFloat, 4) == 0) res = 0;
        else res = _float(o1) < _float(o2) ? -1 : 1;
        return true;
      case OT_TABLE:
      case OT_USERDATA:
      case OT_INSTANCE: {
        SQObjectPtr mm;
        bool has = false;
        // Only the left operand's _cmp is consulted, and only when both operands have the same
        // type; a table compared with an instance raises an error.
        if (t1 == OT_INSTANCE) { mm = _instance(o1)->_class->_metamethods[MT_CMP]; has = !mm.IsNull(); }
        else if (t1 == OT_TABLE && _table(o1)->_delegate) has = _table(o1)->_delegate->Get(_ss(this)->_metamethodnames[MT_CMP], mm);
        if (has) {
          SQObjectPtr r;
          if (!CallMeta2(mm, o1, o2, r)) return false;
          if (r._type != OT_INTEGER) return Raise_Error("_cmp must return an integer");
          // The integer is passed on as it is, not reduced to -1, 0 or 1, so callers must test its
          // sign and not compare it with 1 or -1.
          res = _integer(r);
          return true;
        }
        break;
      }
      default: break;
    }
    // same type without _cmp: booleans by value, other objects by identity
    if (t1 == OT_NULL) { res = 0; return true; }
    // For objects this orders addresses: consistent while both exist, but without meaning to a
    // script and liable to differ between runs.
    SQRawObjectVal a = o1._unVal.raw, b = o2._unVal.raw;
    res = a < b ? -1 : (a > b ? 1 : 0);
    return true;
  }
  if ((t1 == OT_INTEGER || t1 == OT_FLOAT) && (t2 == OT_INTEGER || t2 == OT_FLOAT)) {
    SQFloat a = t1 == OT_INTEGER ? (SQFloat)_integer(o1) : _float(o1);
    SQFloat b = t2 == OT_INTEGER ? (SQFloat)_integer(o2) : _float(o2);
    // If either value is NaN both tests fail and the result is 1, so a NaN counts as greater
    // whichever side it is on.
    res = a == b ? 0 : (a < b ? -1 : 1);
    return true;
  }
  // null is smaller than everything else
  if (t1 == OT_NULL) { res = -1; return true; }
  if (t2 == OT_NULL) { res = 1; return true; }
  // What is left are unlike types with no common order, such as a string and an integer, or a
  // boolean and a number.
  return Raise_CompareError(o1, o2);
}

// Each relational operator is one ObjCmp call and a test of the sign: for 3 and 5 the order is -1,
// so OP_LT and OP_LE hold while OP_GT and OP_GE do not.
bool SQVM::CMP_OP(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res) {
  SQInteger r = 0;
  if (!ObjCmp(o1, o2, r)) return false;
  switch (op) {
    case OP_LT: res = r < 0; break;
    case OP_LE: res = r <= 0; break;
    case OP_GT: res = r > 0; break;
    case OP_GE: res = r >= 0; break;
    default: res = false;
  }
  return true;
}

bool SQVM::InstanceOf(const SQObjectPtr& cls, const SQObjectPtr& inst, bool& res) {
  if (cls._type != OT_CLASS) {
    return Raise_Error("cannot apply instanceof between a %s and a %s", GetTypeName(cls._type), GetTypeName(inst._type));
  }
  // The left side may be any value: one that is not an instance gives false, not an error. The
  // type test must come first, as _instance is valid only for instances.
  res = inst._type == OT_INSTANCE && _instance(inst)->InstanceOf(_class(cls));
  return true;
}

bool SQVM::In(const SQObjectPtr& key, const SQObjectPtr& obj, bool& res) {
  // The in operator looks at a container's own contents, without delegates or metamethods, so it
  // runs no script code and each path returns true. The answer is in res.
  SQObjectPtr tmp;
  switch (obj._type) {
    case OT_TABLE: res = _table(obj)->GetNode(key) != nullptr; return true;
    case OT_CLASS: res = _class(obj)->_members->GetNode(key) != nullptr; return true;
    case OT_INSTANCE: res = _instance(obj)->_class->_members->GetNode(key) != nullptr; return true;
    case OT_ARRAY:
      if (key._type == OT_INTEGER || key._type == OT_FLOAT) {
        SQInteger i = key._type == OT_INTEGER ? _integer(key) : SQ_FloatToInteger(_float(key));
        res = i >= 0 && i < _array(obj)->Size();
      } else res = false;
      return true;
    case OT_STRING:
      if (key._type == OT_INTEGER || key._type == OT_FLOAT) {
        SQInteger i = key._type == OT_INTEGER ? _integer(key) : SQ_FloatToInteger(_float(key));
        // Negative positions count from the end for strings: in a string of 3 bytes, -1 becomes 2
        // and exists, -4 becomes -1 and does not. Arrays have no such rule.
        if (i < 0) i += _string(obj)->_len;
        res = i >= 0 && i < _string(obj)->_len;
      } else res = false;
      return true;
    default:
      // The raw flag keeps metamethods and default delegates out, and Get raises no error for a
      // missing key, so false simply means absent.
      res = Get(obj, key, tmp, true, false);
      return true;
  }
}

// ---------- get ----------
// Result of a fallback lookup through metamethods.
enum { FALLBACK_OK, FALLBACK_NO_MATCH, FALLBACK_ERROR };

int SQVM::FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest) {
  // Runs the _get of self with self as this. Having no metamethod and having one that throws null
  // both give FALLBACK_NO_MATCH, so Get goes on searching; any other failure stops the search.
  SQObjectPtr mm;
  bool has = false;
  switch (self._type) {
    case OT_TABLE:
      if (_table(self)->_delegate) has = _table(self)->_delegate->Get(_ss(this)->_metamethodnames[MT_GET], mm);
      break;
    case OT_INSTANCE:
      mm = _instance(self)->_class->_metamethods[MT_GET];
      has = !mm.IsNull();
      break;
    case OT_USERDATA:
      if (_userdata(self)->_delegate) has = _userdata(self)->_delegate->Get(_ss(this)->_metamethodnames[MT_GET], mm);
      break;
    default: break;
  }
  if (!has) return FALLBACK_NO_MATCH;
  if (CallMeta2(mm, self, key, dest)) return FALLBACK_OK;
  if (_lasterror._type == OT_NULL) return FALLBACK_NO_MATCH;  // _get threw null: no such member
  return FALLBACK_ERROR;
}

bool SQVM::GetDefault(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest) {
  // A type without a default delegate table is an ordinary miss, reported without an error.
  SQObjectPtr* dd = _ss(this)->DelegateFor(self._type);
  if (!dd || dd->_type != OT_TABLE) return false;
  return _table(*dd)->Get(key, dest);
}

// raw: no metamethods and no default delegates. rooted: missing keys raise no error.
bool SQVM::Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw, bool rooted) {
  (void)rooted;
  // A missing key returns false with no error raised, so the caller can look elsewhere, as
  // OpNameGet does with the root table. When a metamethod failed, _metaerror is set as well, and
  // the error already in _lasterror must be kept.
  switch (self._type) {
    case OT_TABLE: {
      SQTable* t = _table(self);
      SQTable::Node* n = t->GetNode(key);
      if (n) { dest = RealVal(n->val); return true; }
      if (!raw && t->_delegate) {
        // the lookup is delegated as a whole: the delegate's own _get runs with it as this
        SQObjectPtr d(t->_delegate);
        if (Get(d, key, dest, false, false)) return true;
        // Without this test the search would go on after a failed _get in the delegate, and a
        // later match would hide the error.
        if (_metaerror) return false;
      }
      break;
    }
    case OT_ARRAY:
      if (key._type == OT_INTEGER || key._type == OT_FLOAT) {
        SQInteger i = key._type == OT_INTEGER ? _integer(key) : SQ_FloatToInteger(_float(key));
        if (i >= 0 && i < _array(self)->Size()) { dest = RealVal(_array(self)->_values[(size_t)i]); return true; }
        // A number out of range ends the lookup here. Other keys, such as method names, break out
        // and reach the default delegate below.
        return false;
      }
      break;
    case OT_INSTANCE:
      if (_instance(self)->Get(key, dest)) return true;
      break;
    case OT_CLASS:
      if (_class(self)->Get(key, dest)) return true;
      break;
    case OT_STRING:
      if (key._type == OT_INTEGER || key._type == OT_FLOAT) {
        SQInteger i = key._type == OT_INTEGER ? _integer(key) : SQ_FloatToInteger(_float(key));
        SQInteger len = _string(self)->_len;
        if (i < 0) i += len;
        // Bytes are read as signed: the byte 0xE9 gives -23, not 233. foreach over a string does
        // the same.
        if (i >= 0 && i < len) { dest.SetInt((SQInteger)(signed char)_string(self)->_val[i]); return true; }
        return false;
      }
      break;
    case OT_USERDATA:
      if (_userdata(self)->_delegate && !raw) {
        if (_userdata(self)->_delegate->Get(key, dest)) return true;
      }
      break;
    default: break;
  }
  if (raw) return false;
  // tables consult their default delegate before _get; instances run _get first
  if (self._type == OT_TABLE && GetDefault(self, key, dest)) return true;
  // For an instance the order is its own members, then _get, then the default delegate, so a _get
  // that answers each key hides the built-in methods.
  int fb = FallBackGet(self, key, dest);
  if (fb == FALLBACK_OK) return true;
  // The flag tells the caller that this false is an error and not a missing key. OpNameGet clears
  // it once it has seen it.
  if (fb == FALLBACK_ERROR) { _metaerror = true; return false; }
  if (self._type != OT_TABLE || true) {
    if (GetDefault(self, key, dest)) return true;
  }
  return false;
}

// ---------- set ----------
int SQVM::FallBackSet(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val) {
  // The counterpart of FallBackGet for assignments. The value returned by _set is dropped; only
  // success or failure counts.
  SQObjectPtr mm;
  bool has = false;
  switch (self._type) {
    case OT_TABLE:
      if (_table(self)->_delegate) has = _table(self)->_delegate->Get(_ss(this)->_metamethodnames[MT_SET], mm);
      break;
    case OT_INSTANCE:
      mm = _instance(self)->_class->_metamethods[MT_SET];
      has = !mm.IsNull();
      break;
    case OT_USERDATA:
      if (_userdata(self)->_delegate) has = _userdata(self)->_delegate->Get(_ss(this)->_metamethodnames[MT_SET], mm);
      break;
    default: break;
  }
  // OpNameSet tests this result against the literals 1 and 2, so the order of the FALLBACK_ values
  // must not change.
  if (!has) return FALLBACK_NO_MATCH;
  SQObjectPtr r;
  if (CallMeta3(mm, self, key, val, r)) return FALLBACK_OK;
  // A _set that throws null declines the key: the search goes on, or the caller raises its own
  // index error in place of the null.
  if (_lasterror._type == OT_NULL) return FALLBACK_NO_MATCH;
  return FALLBACK_ERROR;
}

// Assignment into a table: its own slot, else the whole assignment is delegated, else the
// direct delegate's _set runs with this table as this.
static int TableSet(SQVM* v, const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val) {
  // With A delegating to B and B to C, the slots are tried in the order A, B, C. If none has the
  // key, the _set calls happen on the way back: first C's _set with B as this, then B's _set with
  // A as this.
  SQTable* t = _table(self);
  if (t->Set(key, val)) return FALLBACK_OK;
  if (t->_delegate) {
    // A _set run further down may be script code that replaces the delegate, so this reference
    // keeps the table alive during the recursion.
    SQObjectPtr d(t->_delegate);
    int r = TableSet(v, d, key, val);
    // Both success and error end the search here; going on after an error would run a second _set
    // and lose the first failure.
    if (r != FALLBACK_NO_MATCH) return r;
  }
  return v->FallBackSet(self, key, val);
}

bool SQVM::Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool raw) {
  // Assignment changes existing slots only; adding one is the work of NewSlot. Unlike Get, a
  // failure here has already raised its error, so callers just return false.
  switch (self._type) {
    case OT_TABLE: {
      if (raw) {
        if (_table(self)->Set(key, val)) return true;
        return Raise_IdxError(key);
      }
      int r = TableSet(this, self, key, val);
      if (r == FALLBACK_OK) return true;
      if (r == FALLBACK_ERROR) return false;
      return Raise_IdxError(key);
    }
    case OT_INSTANCE:
      if (_instance(self)->Set(key, val)) return true;
      break;
    case OT_ARRAY:
      if (key._type == OT_INTEGER || key._type == OT_FLOAT) {
        SQInteger i = key._type == OT_INTEGER ? _integer(key) : SQ_FloatToInteger(_float(key));
        // The bounds check means that assigning never grows an array: with 3 elements, index 3
        // raises the index error, and so does -1.
        if (i >= 0 && i < _array(self)->Size()) { _array(self)->_values[(size_t)i] = val; return true; }
        return Raise_IdxError(key);
      }
      return Raise_Error("indexing %s with %s", GetTypeName(self._type), GetTypeName(key._type));
    case OT_CLASS:
      return Raise_Error("trying to set '%s'", GetTypeName(self._type));
    case OT_USERDATA:
      // Userdata has no slots of its own to try, so the assignment depends entirely on a _set in
      // its delegate.
      break;
    default:
      return Raise_Error("trying to set '%s'", GetTypeName(self._type));
  }
  if (!raw) {
    int fb = FallBackSet(self, key, val);
    if (fb == FALLBACK_OK) return true;
    if (fb == FALLBACK_ERROR) return false;
  }
  return Raise_IdxError(key);
}

bool SQVM::NewSlotA(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                    const SQObjectPtr& attrs, bool bstatic, bool raw) {
  // Checked before the type is examined, so a null key is refused for classes and instances too,
  // and before any metamethod could see it.
  if (key._type == OT_NULL) return Raise_Error("null cannot be used as index");
  switch (self._type) {
    case OT_TABLE: {
      // _newslot is asked only for keys the table lacks; an existing key is simply overwritten.
      // When it runs it replaces the insertion, so the metamethod itself has to store the value.
      if (!raw && _table(self)->_delegate && !_table(self)->GetNode(key)) {
        SQObjectPtr mm;
        if (_table(self)->_delegate->Get(_ss(this)->_metamethodnames[MT_NEWSLOT], mm)) {
          SQObjectPtr r;
          return CallMeta3(mm, self, key, val, r);
        }
      }
      _table(self)->NewSlot(key, val);
      return true;
    }
    case OT_INSTANCE: {
      SQObjectPtr& mm = _instance(self)->_class->_metamethods[MT_NEWSLOT];
      // Instances have a fixed set of members, so without a _newslot the operator is an error.
      if (!raw && !mm.IsNull()) {
        SQObjectPtr r;
        return CallMeta3(mm, self, key, val, r);
      }
      return Raise_Error("class instances do not support the new slot operator");
    }
    case OT_CLASS: {
      SQClass* c = _class(self);
      bool isfunc = val._type == OT_CLOSURE || val._type == OT_NATIVECLOSURE;
      // Once the class is locked only functions may still be added or replaced; other values are
      // refused, before _newmember is considered.
      if (c->_locked && !isfunc) return Raise_Error("trying to modify a class that has already been instantiated");
      if (!raw && !c->_metamethods[MT_NEWMEMBER].IsNull()) {
        SQObjectPtr r;
        // The copy keeps the closure alive while it runs, even if the script replaces the
        // metamethod in the class.
        SQObjectPtr mm = c->_metamethods[MT_NEWMEMBER];
        // The class is this, followed by key, value, attributes and the static flag. If _top was
        // 20 before the pushes it is 25 after them, and _top - 5 = 20 points at the class.
        Push(self); Push(key); Push(val); Push(attrs); Push(SQObjectPtr(bstatic));
        bool ok = Call(mm, 5, _top - 5, r, true);
        // The arguments are removed before the result is looked at, so the stack is balanced after
        // a failure as well.
        Pop(5);
        return ok;
      }
      c->NewSlot(_ss(this), key, val, bstatic);
      if (attrs._type != OT_NULL) c->SetAttributes(key, attrs);
      return true;
    }
    default:
      return Raise_Error("indexing %s with %s", GetTypeName(self._type), GetTypeName(key._type));
  }
}

bool SQVM::NewSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic) {
  SQObjectPtr nul;
  // '<-' on a class does not go through _newmember
  return NewSlotA(self, key, val, nul, bstatic, self._type == OT_CLASS);
}

bool SQVM::DeleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& res) {
  switch (self._type) {
    case OT_TABLE: {
      SQTable* t = _table(self);
      SQTable::Node* n = t->GetNode(key);
      if (t->_delegate) {
        SQObjectPtr mm;
        // _delslot takes precedence even when the table holds the key, and also runs for a key
        // that is absent. It replaces the removal, and its result becomes the value of the delete
        // expression.
        if (t->_delegate->Get(_ss(this)->_metamethodnames[MT_DELSLOT], mm)) return CallMeta2(mm, self, key, res);
      }
      if (!n) return Raise_IdxError(key);
      // The value must be read before Remove, as n points into the table's own storage.
      res = RealVal(n->val);
      t->Remove(key);
      return true;
    }
    case OT_INSTANCE: {
      SQObjectPtr& mm = _instance(self)->_class->_metamethods[MT_DELSLOT];
      if (!mm.IsNull()) return CallMeta2(mm, self, key, res);
      return Raise_Error("cannot delete a slot from instance");
    }
    default:
      return Raise_Error("attempt to delete a slot from a %s", GetTypeName(self._type));
  }
}

bool SQVM::Clone(const SQObjectPtr& self, SQObjectPtr& target) {
  switch (self._type) {
    case OT_TABLE: {
      SQObjectPtr nt(_table(self)->Clone());
      if (_table(self)->_delegate) {
        SQObjectPtr mm;
        if (_table(self)->_delegate->Get(_ss(this)->_metamethodnames[MT_CLONED], mm)) {
          SQObjectPtr r;
          // The hook gets the new table as this and the original as argument, so it can adjust the
          // copy. Its result is dropped; if it fails, the clone is abandoned and target stays as
          // it was.
          if (!CallMeta2(mm, nt, self, r)) return false;
        }
      }
      target = nt;
      return true;
    }
    case OT_INSTANCE: {
      SQObjectPtr ni(_instance(self)->Clone(_ss(this)));
      SQObjectPtr& mm = _instance(self)->_class->_metamethods[MT_CLONED];
      if (!mm.IsNull()) {
        SQObjectPtr r;
        // Holds the closure while it runs, independently of the class's metamethod array.
        SQObjectPtr m = mm;
        if (!CallMeta2(m, ni, self, r)) return false;
      }
      target = ni;
      return true;
    }
    case OT_ARRAY: {
      SQArray* a = SQArray::Create(_ss(this), 0, _array(self)->Size());
      // Owns the new array while its elements are being filled in. Arrays have no _cloned hook.
      SQObjectPtr hold(a);
      a->_values.assign(_array(self)->_values);
      target = SQObjectPtr(a);
      return true;
    }
    default:
      return Raise_Error("cloning a %s", GetTypeName(self._type));
  }
}

// One step of foreach: o1 container, o2 key, o3 value, o4 iterator.
bool SQVM::FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4, bool& finished) {
  // OpForeach passes copies of the registers and writes key, value and iterator back only if
  // finished stays false, so the loop variables keep their last values at the end.
  finished = false;
  switch (o1._type) {
    case OT_TABLE: {
      // The iterator holds a position between steps; anything but an integer, such as the null
      // before the first step, starts at 0.
      SQInteger pos = o4._type == OT_INTEGER ? _integer(o4) : 0;
      SQInteger np = _table(o1)->Next(pos, o2, o3);
      // Next returns the position to continue from, which need not be pos + 1; a negative one
      // means that no entries are left.
      if (np < 0) { finished = true; return true; }
      o4.SetInt(np);
      return true;
    }
    case OT_ARRAY: {
      SQInteger pos = o4._type == OT_INTEGER ? _integer(o4) : 0;
      // unsigned: a negative position (crafted code) ends the loop
      if ((SQUnsignedInteger)pos >= (SQUnsignedInteger)_array(o1)->Size()) { finished = true; return true; }
      // For [10, 20] the steps give 0 and 10, then 1 and 20; at position 2 the test above ends the
      // loop. The size is read again at each step, so elements appended during the loop are
      // visited too.
      o2.SetInt(pos);
      o3 = RealVal(_array(o1)->_values[(size_t)pos]);
      o4.SetInt(pos + 1);
      return true;
    }
    case OT_STRING: {
      SQInteger pos = o4._type == OT_INTEGER ? _integer(o4) : 0;
      if ((SQUnsignedInteger)pos >= (SQUnsignedInteger)_string(o1)->_len) { finished = true; return true; }
      o2.SetInt(pos);
      o3.SetInt((SQInteger)(signed char)_string(o1)->_val[pos]);
      o4.SetInt(pos + 1);
      return true;
    }
    case OT_CLASS: {
      SQInteger pos = o4._type == OT_INTEGER ? _integer(o4) : 0;
      SQInteger np = _class(o1)->Next(pos, o2, o3);
      if (np < 0) { finished = true; return true; }
      o4.SetInt(np);
      return true;
    }
    case OT_INSTANCE:
    case OT_USERDATA: {
      SQObjectPtr mm;
      bool has = false;
      if (o1._type == OT_INSTANCE) { mm = _instance(o1)->_class->_metamethods[MT_NEXTI]; has = !mm.IsNull(); }
      else if (o1._type == OT_USERDATA && _userdata(o1)->_delegate) has = _userdata(o1)->_delegate->Get(_ss(this)->_metamethodnames[MT_NEXTI], mm);
      if (!has) return Raise_Error("_nexti failed");
      SQObjectPtr itr;
      SQObjectPtr self = o1, prev = o4;
      // _nexti receives the key it returned last time and gives the next one, or null to stop.
      if (!CallMeta2(mm, self, prev, itr)) return false;
      if (itr._type == OT_NULL) { finished = true; return true; }
      SQObjectPtr v;
      // The value is fetched by an ordinary lookup, so _get takes part: a container may produce
      // its elements on demand.
      if (!Get(self, itr, v, false, false)) return Raise_Error("_nexti returned an invalid idx");
      o2 = itr;
      o3 = v;
      // The key doubles as the iterator, so the next step hands it back to _nexti.
      o4 = itr;
      return true;
    }
    case OT_GENERATOR: {
      SQGenerator* g = _generator(o1);
      // A generator that had already ended gives an empty loop here, not the error a resume
      // instruction raises.
      if (g->_state == eDead) { finished = true; return true; }
      // Keeps the generator alive while its code runs, so that g can still be read afterwards.
      SQObjectPtr gen = o1;
      SQObjectPtr res;
      if (!Resume(g, res)) return false;
      // The generator has to be tested again: if this resume ran to its return instead of a yield,
      // there is no further element, and the returned value in res is discarded.
      if (g->_state == eDead) { finished = true; return true; }
      SQInteger pos = o4._type == OT_INTEGER ? _integer(o4) : 0;
      // A generator supplies values only, so the key is a count of the steps in this loop,
      // starting at 0.
      o2.SetInt(pos);
      o3 = res;
      o4.SetInt(pos + 1);
      return true;
    }
    default:
      return Raise_Error("cannot iterate %s", GetTypeName(o1._type));
  }
}
