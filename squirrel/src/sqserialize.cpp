/*
 * Turns a script closure into a byte stream and back, moving the bytes through callbacks supplied
 * by the caller. SQ_WriteClosure refuses unsuitable closures first; WriteFunction then walks the
 * tree of functions while StreamWriter buffers the output. SQ_ReadClosure checks the header, lets
 * StreamReader rebuild the tree and has SQ_VerifyProto examine it before a closure is created and
 * pushed. WriteFunction and StreamReader::Function must handle the fields in the same order, since
 * items carry no names or offsets. Errors stick: the writer remembers a refusal until its last
 * Flush, and the reader keeps its first message.
 */
#include "sqserialize.h"
#include <cstdio>
#include <string>
#include <vector>
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqserialize_verify.h"
#include "sqstate.h"
#include "sqstring.h"
#include "sqvm.h"

namespace {

// These numbers go into the stream as they are, so changing one makes existing streams unreadable.
// A new kind needs its own number and a case in both Value methods.
enum ValueKind : uint8_t { kVNull = 0, kVInteger = 1, kVFloat = 2, kVBool = 3, kVString = 4 };
constexpr uint8_t kFunctionTag = 'F';
constexpr uint8_t kEndTag = 'E';
constexpr uint8_t kFlagVarparams = 1, kFlagGenerator = 2;

// ---------- writing ----------

// Collects the stream and hands it to the callback in blocks.
class StreamWriter {
 public:
  StreamWriter(SQWRITEFUNC f, SQUserPointer up) : _f(f), _up(up) {}
  void Bytes(const void* p, size_t n) {
    _buf.append((const char*)p, n);
    // The result can be ignored because a refusal stays in _ok. SQ_WriteClosure learns of it from
    // the final Flush, so the many small writes need no checks.
    if (_buf.size() >= 4096) Flush();
  }
  void U8(uint8_t b) { Bytes(&b, 1); }
  void U32(uint32_t x) {
    // Shifting gives the same order on every host: 0x01020304 goes out as 04 03 02 01.
    uint8_t b[4] = {(uint8_t)x, (uint8_t)(x >> 8), (uint8_t)(x >> 16), (uint8_t)(x >> 24)};
    Bytes(b, 4);
  }
  void I32(int32_t x) { U32((uint32_t)x); }
  void Value(const SQObject& o) {
    switch (o._type) {
      case OT_INTEGER: U8(kVInteger); I32(o._unVal.nInteger); break;
      case OT_FLOAT: {
        uint32_t bits;
        memcpy(&bits, &o._unVal.fFloat, 4);
        U8(kVFloat);
        U32(bits);
        break;
      }
      case OT_BOOL: U8(kVBool); U8(o._unVal.nInteger ? 1 : 0); break;
      case OT_STRING: {
        SQString* s = o._unVal.pString;
        U8(kVString);
        U32((uint32_t)s->_len);
        Bytes(s->_val, (size_t)s->_len);
        break;
      }
      default: U8(kVNull); break;  // only null is left after verification
    }
  }
  // False once the callback refused bytes.
  bool Flush() {
    // The callback may take just part of the offer. With 5000 bytes pending and 3000 taken, the
    // next call offers the remaining 2000, starting at offset 3000.
    size_t done = 0;
    while (_ok && done < _buf.size()) {
      SQInteger n = _f(_up, (SQUserPointer)(_buf.data() + done), (SQInteger)(_buf.size() - done));
      if (n <= 0 || (size_t)n > _buf.size() - done) _ok = false;
      else done += (size_t)n;
    }
    // Cleared after a refusal too, so the rest of the function is dropped instead of piling up in
    // memory.
    _buf.clear();
    return _ok;
  }

 private:
  SQWRITEFUNC _f;
  SQUserPointer _up;
  std::string _buf;
  bool _ok = true;
};

// Recurses once per nesting level. SQ_VerifyProto must have passed first: it limits the depth and
// confirms that the entries of _functions really are function prototypes.
void WriteFunction(StreamWriter& w, const SQFunctionProto* p) {
  w.U8(kFunctionTag);
  w.Value(p->_sourcename);
  w.Value(p->_name);
  w.U32((uint32_t)p->_nparams);
  w.U32((uint32_t)p->_stacksize);
  w.U8((p->_varparams ? kFlagVarparams : 0) | (p->_bgenerator ? kFlagGenerator : 0));
  w.U32((uint32_t)p->_parameters.size());
  for (const SQObjectPtr& n : p->_parameters) w.Value(n);
  w.U32((uint32_t)p->_literals.size());
  for (const SQObjectPtr& l : p->_literals) w.Value(l);
  w.U32((uint32_t)p->_outervalues.size());
  for (const SQOuterVar& o : p->_outervalues) {
    w.Value(o._name);
    w.U8((uint8_t)o._type);
    w.I32(o._src);
  }
  w.U32((uint32_t)p->_localvarinfos.size());
  for (const SQLocalVarInfo& l : p->_localvarinfos) {
    w.Value(l._name);
    w.I32(l._pos);
    w.I32(l._start_op);
    w.I32(l._end_op);
  }
  w.U32((uint32_t)p->_lineinfos.size());
  for (const SQLineInfo& l : p->_lineinfos) {
    w.I32(l._line);
    w.I32(l._op);
  }
  w.U32((uint32_t)p->_defaultparams.size());
  for (SQInteger r : p->_defaultparams) w.I32(r);
  w.U32((uint32_t)p->_instructions.size());
  for (const SQInstruction& i : p->_instructions) {
    // Eight bytes per instruction, whatever the layout of the struct in memory. The reader relies
    // on this size when it fetches instructions in batches.
    uint8_t b[4] = {i.op, i._arg0, i._arg2, i._arg3};
    w.Bytes(b, 4);
    w.I32(i._arg1);
  }
  w.U32((uint32_t)p->_functions.size());
  for (const SQObjectPtr& f : p->_functions) WriteFunction(w, _funcproto(f));
}

// Whether every count and string length is within what the reader accepts.
bool FitsStream(const SQFunctionProto* p) {
  // Tested before the first byte goes out, so a function that is too large leaves no partial
  // stream behind.
  const size_t counts[] = {p->_parameters.size(), p->_literals.size(), p->_outervalues.size(),
                           p->_localvarinfos.size(), p->_lineinfos.size(), p->_defaultparams.size(),
                           p->_instructions.size(), p->_functions.size()};
  for (size_t c : counts)
    if (c > kStreamMaxItems) return false;
  auto strfits = [](const SQObjectPtr& o) { return o._type != OT_STRING || (SQUnsignedInteger)_string(o)->_len <= kStreamMaxString; };
  if (!strfits(p->_name) || !strfits(p->_sourcename)) return false;
  for (const SQObjectPtr& o : p->_parameters) if (!strfits(o)) return false;
  for (const SQObjectPtr& o : p->_literals) if (!strfits(o)) return false;
  for (const SQOuterVar& o : p->_outervalues) if (!strfits(o._name)) return false;
  for (const SQLocalVarInfo& o : p->_localvarinfos) if (!strfits(o._name)) return false;
  for (const SQObjectPtr& f : p->_functions)
    if (!FitsStream(_funcproto(f))) return false;
  return true;
}

// ---------- reading ----------

class StreamReader {
 public:
  StreamReader(SQSharedState* ss, SQREADFUNC f, SQUserPointer up) : _shared(ss), _f(f), _up(up) {}
  std::string _err;

  bool Fail(const std::string& why) {
    if (_err.empty()) _err = why;
    return false;
  }

  // Takes exactly n bytes from the callback, which may deliver them in pieces.
  bool Bytes(void* dst, size_t n) {
    char* p = (char*)dst;
    while (n > 0) {
      SQInteger chunk = n > 65536 ? 65536 : (SQInteger)n;
      SQInteger got = _f(_up, (SQUserPointer)p, chunk);
      // A short read just continues the loop. Zero, a negative result or more bytes than requested
      // is reported as truncation.
      if (got <= 0 || got > chunk) return Fail("truncated stream");
      p += got;
      n -= (size_t)got;
    }
    return true;
  }
  bool U8(uint8_t& b) { return Bytes(&b, 1); }
  bool U32(uint32_t& x) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    x = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    return true;
  }
  bool I32(SQInteger& x) {
    uint32_t u;
    if (!U32(u)) return false;
    x = (SQInteger)u;
    return true;
  }
  // Limits a count before anything is looped or sized by it. The value max itself still passes,
  // and n is left alone on failure.
  bool Count(size_t& n, size_t max, const char* what) {
    uint32_t c;
    if (!U32(c)) return false;
    if (c > max) return Fail(std::string("too many ") + what);
    n = c;
    return true;
  }

  bool Value(SQObjectPtr& o) {
    uint8_t kind;
    if (!U8(kind)) return false;
    switch (kind) {
      case kVNull: o.Null(); return true;
      case kVInteger: {
        SQInteger i;
        if (!I32(i)) return false;
        o.SetInt(i);
        return true;
      }
      case kVFloat: {
        uint32_t bits;
        if (!U32(bits)) return false;
        SQFloat f;
        memcpy(&f, &bits, 4);
        o.SetFloat(f);
        return true;
      }
      case kVBool: {
        uint8_t b;
        if (!U8(b)) return false;
        if (b > 1) return Fail("invalid bool");
        o.SetBool(b != 0);
        return true;
      }
      case kVString: return String(o);
      default: return Fail("invalid value kind");
    }
  }

  // The buffer grows only as bytes arrive, whatever length the stream claims.
  bool String(SQObjectPtr& o) {
    size_t len;
    if (!Count(len, kStreamMaxString, "bytes in a string")) return false;
    std::string& s = _strbuf;
    s.clear();
    while (s.size() < len) {
      // A string of 100000 bytes arrives as 65536 and then 34464, so a false length costs at most
      // one unfilled block before the stream runs out.
      size_t chunk = len - s.size() > 65536 ? 65536 : len - s.size();
      size_t at = s.size();
      s.resize(at + chunk);
      if (!Bytes(&s[at], chunk)) return false;
    }
    o = SQObjectPtr(SQString::Create(_shared, s.data(), (SQInteger)len));
    return true;
  }

  bool Name(SQObjectPtr& o) {
    if (!Value(o)) return false;
    if (o._type != OT_STRING) return Fail("name is not a string");
    return true;
  }

  // Fills the function in stream order and stops at the first problem, which leaves a half-built
  // object in out. The limits here bound memory and recursion, while operands and jumps are left
  // to SQ_VerifyProto, so a true result alone does not mean the code may run.
  bool Function(SQObjectPtr& out, SQInteger depth) {
    if (depth > kStreamMaxNesting) return Fail("functions nested too deeply");
    uint8_t tag;
    if (!U8(tag)) return false;
    if (tag != kFunctionTag) return Fail("function expected");
    SQFunctionProto* p = new SQFunctionProto();
    // Handing the object to out at once means the early returns below have nothing to free by
    // hand.
    out = SQObjectPtr(p);
    uint32_t nparams, stacksize;
    uint8_t flags;
    if (!Value(p->_sourcename) || !Value(p->_name) || !U32(nparams) || !U32(stacksize) || !U8(flags)) return false;
    // Compared while still unsigned, so a stored 0xFFFFFFFF is refused as too large instead of
    // becoming -1 through the cast.
    if (stacksize > (uint32_t)kStreamMaxStack || nparams > stacksize) return Fail("stack size out of range");
    if (flags & ~(kFlagVarparams | kFlagGenerator)) return Fail("unknown function flags");
    p->_nparams = (SQInteger)nparams;
    p->_stacksize = (SQInteger)stacksize;
    p->_varparams = (flags & kFlagVarparams) != 0;
    p->_bgenerator = (flags & kFlagGenerator) != 0;
    p->UpdateCallShape();
    size_t n;
    if (!Count(n, nparams + 2, "parameter names")) return false;
    for (size_t k = 0; k < n; k++) {
      // Items are added one at a time without reserving n, so memory follows the data that arrives
      // and not the claimed count.
      p->_parameters.emplace_back();
      if (!Name(p->_parameters.back())) return false;
    }
    if (!Count(n, kStreamMaxItems, "literals")) return false;
    for (size_t k = 0; k < n; k++) {
      p->_literals.emplace_back();
      if (!Value(p->_literals.back())) return false;
    }
    if (!Count(n, kStreamMaxItems, "outers")) return false;
    for (size_t k = 0; k < n; k++) {
      SQOuterVar o;
      uint8_t type;
      if (!Name(o._name) || !U8(type) || !I32(o._src)) return false;
      // Tested before the cast, so the enum holds one of the two known kinds.
      if (type != otLOCAL && type != otOUTER) return Fail("outer of unknown kind");
      o._type = (SQOuterType)type;
      p->_outervalues.push_back(std::move(o));
    }
    if (!Count(n, kStreamMaxItems, "locals")) return false;
    for (size_t k = 0; k < n; k++) {
      SQLocalVarInfo l;
      if (!Name(l._name) || !I32(l._pos) || !I32(l._start_op) || !I32(l._end_op)) return false;
      p->_localvarinfos.push_back(std::move(l));
    }
    if (!Count(n, kStreamMaxItems, "line entries")) return false;
    for (size_t k = 0; k < n; k++) {
      SQLineInfo l;
      if (!I32(l._line) || !I32(l._op)) return false;
      p->_lineinfos.push_back(l);
    }
    if (!Count(n, nparams, "default parameters")) return false;
    for (size_t k = 0; k < n; k++) {
      SQInteger r;
      if (!I32(r)) return false;
      p->_defaultparams.push_back(r);
    }
    if (!Count(n, kStreamMaxItems, "instructions")) return false;
    uint8_t* buf = _codebuf;
    for (size_t k = 0; k < n;) {
      // 600 instructions are read as batches of 256, 256 and 88. The shared buffer is free for
      // reuse afterwards, because nested functions are read once this loop is done.
      size_t batch = n - k > 256 ? 256 : n - k;
      if (!Bytes(buf, batch * 8)) return false;
      for (size_t b = 0; b < batch; b++) {
        const uint8_t* q = buf + b * 8;
        SQInstruction i;
        i.op = q[0];
        i._arg0 = q[1];
        i._arg2 = q[2];
        i._arg3 = q[3];
        // Assembled unsigned and cast last, so FF FF FF FF becomes -1, as backward jumps need.
        i._arg1 = (int32_t)((uint32_t)q[4] | (uint32_t)q[5] << 8 | (uint32_t)q[6] << 16 | (uint32_t)q[7] << 24);
        p->_instructions.push_back(i);
      }
      k += batch;
    }
    if (!Count(n, kStreamMaxItems, "functions")) return false;
    for (size_t k = 0; k < n; k++) {
      p->_functions.emplace_back();
      // The recursion appends to the child's own lists, so the reference to back() stays valid
      // while it runs.
      if (!Function(p->_functions.back(), depth + 1)) return false;
    }
    return true;
  }

 private:
  SQSharedState* _shared;
  SQREADFUNC _f;
  SQUserPointer _up;
  std::string _strbuf;
  uint8_t _codebuf[8 * 256];  // a batch of instructions (kept off the recursion's stack)
};

SQRESULT Refuse(HSQUIRRELVM v, const char* action, const std::string& why) {
  std::string msg = std::string(action) + ": " + why;
  return sq_throwerror(v, msg.c_str());
}

}  // namespace

// Everything that could make the closure unsuitable is tested before the StreamWriter exists.
// After that point the remaining cause of failure is the callback, and then part of the stream may
// already be delivered.
SQRESULT SQ_WriteClosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up) {
  const char* action = "cannot write closure";
  HSQOBJECT top;
  if (sq_gettop(v) < 1 || SQ_FAILED(sq_getstackobj(v, -1, &top))) return Refuse(v, action, "empty stack");
  if (top._type != OT_CLOSURE) return Refuse(v, action, "only script closures can be written");
  SQObjectPtr hold(top);  // the callback may run code that changes the stack
  SQClosure* c = _closure(hold);
  const SQFunctionProto* p = c->proto();
  // Applies to the outermost function alone; nested functions may have outers, since they take
  // them from a function inside the same stream.
  if (!p->_outervalues.empty()) return Refuse(v, action, "closures with free variables cannot be written");
  for (const SQObjectPtr& d : c->_defaultparams)
    if (!SQ_IsStreamValue(d)) return Refuse(v, action, std::string("default value of type ") + GetTypeName(d._type));
  std::string why;
  if (!SQ_VerifyProto(p, 0, why)) return Refuse(v, action, why);
  if (!FitsStream(p)) return Refuse(v, action, "function too large");

  StreamWriter w(writef, up);
  w.Bytes(kClosureStreamMagic, sizeof(kClosureStreamMagic));
  w.U8(SQ_BYTECODE_STREAM_TAG & 0xFF);
  w.U8((SQ_BYTECODE_STREAM_TAG >> 8) & 0xFF);
  w.U8(sizeof(SQInteger));
  w.U8(sizeof(SQFloat));
  w.U8(sizeof(SQChar));
  WriteFunction(w, p);
  w.U32((uint32_t)c->_defaultparams.size());
  for (const SQObjectPtr& d : c->_defaultparams) w.Value(d);
  w.U8(kEndTag);
  // Sends what is still buffered and also reports a refusal from any earlier block.
  if (!w.Flush()) return Refuse(v, action, "the write function failed");
  return SQ_OK;
}

// Nothing reaches the VM stack until the end marker has been read. No bytes past that marker are
// requested, so the callback's source is left positioned right after the closure.
SQRESULT SQ_ReadClosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up) {
  const char* action = "cannot read closure";
  StreamReader r(_ss(v), readf, up);
  // 13 bytes: 8 of magic, 2 of version and 3 type sizes.
  uint8_t head[sizeof(kClosureStreamMagic) + 5];
  if (!r.Bytes(head, sizeof(head))) return Refuse(v, action, r._err);
  if (!SQ_IsClosureStream(head, sizeof(head))) return Refuse(v, action, "not a compiled closure");
  const uint8_t* h = head + sizeof(kClosureStreamMagic);
  if ((h[0] | h[1] << 8) != SQ_BYTECODE_STREAM_TAG) return Refuse(v, action, "unsupported format version");
  if (h[2] != sizeof(SQInteger) || h[3] != sizeof(SQFloat) || h[4] != sizeof(SQChar))
    return Refuse(v, action, "integer, float or character size differs from this build");
  SQObjectPtr proto;
  if (!r.Function(proto, 0)) return Refuse(v, action, r._err);
  SQFunctionProto* p = _funcproto(proto);
  std::string why;
  // The verifier compares outers with the enclosing function, and the outermost one has none, so
  // this case has to be refused here.
  if (!p->_outervalues.empty()) return Refuse(v, action, "top-level function with free variables");
  if (!SQ_VerifyProto(p, 0, why)) return Refuse(v, action, why);
  size_t ndef;
  // Too many values fail in Count and too few on the next line. With two default parameters, a
  // count of 3 gives the first error and 1 the second.
  if (!r.Count(ndef, p->_defaultparams.size(), "default values")) return Refuse(v, action, r._err);
  if (ndef != p->_defaultparams.size()) return Refuse(v, action, "default values missing");
  // Held aside until the end marker is confirmed, so no closure is created from an incomplete
  // stream.
  std::vector<SQObjectPtr> defs(ndef);
  for (SQObjectPtr& d : defs)
    if (!r.Value(d)) return Refuse(v, action, r._err);
  uint8_t end;
  if (!r.U8(end)) return Refuse(v, action, r._err);
  if (end != kEndTag) return Refuse(v, action, "end of closure expected");
  SQClosure* c = SQClosure::Create(_ss(v), p, SQObjectPtr());
  SQObjectPtr cp(c);
  for (size_t k = 0; k < ndef; k++) c->_defaultparams[k] = std::move(defs[k]);
  v->Push(cp);
  return SQ_OK;
}
