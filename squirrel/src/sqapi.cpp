// The public C API: thin, checked wrappers over the VM.
#include <cstdarg>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include "sqarray.h"
#include "sqbaselib.h"
#include "sqlibhelpers.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqcompiler.h"
#include "sqserialize.h"
#include "sqstate.h"
#include "sqvm.h"

namespace {

// Positive indices count up from the frame's base, 1 being its first slot; negative ones count
// down from the top, -1 being the last value. With _stackbase 10 and _top 14, both 2 and -3 give
// _stack[11]. Nothing is checked here, so callers test ValidIdx first or rely on a precondition of
// their own.
SQObjectPtr& StackAt(HSQUIRRELVM v, SQInteger idx) {
  if (idx > 0) return v->_stack[v->_stackbase + idx - 1];
  return v->_stack[v->_top + idx];
}

// Index 0 is never valid. With _stackbase 10 and _top 14 the accepted indices are 1 to 4 and -4 to
// -1; others would reach slots of the calling function or unused ones above the top.
bool ValidIdx(HSQUIRRELVM v, SQInteger idx) {
  if (idx > 0) return v->_stackbase + idx - 1 < v->_top;
  if (idx < 0) return v->_top + idx >= v->_stackbase;
  return false;
}

SQRESULT TypeError(HSQUIRRELVM v, SQObjectType expected) {
  return sq_throwerror(v, (std::string("wrong argument type, expected ") + GetTypeName(expected)).c_str());
}

// Expands to an if that returns from the enclosing function, so it fits only functions whose
// result can carry SQ_ERROR.
#define CHECK_IDX(v, idx) \
  if (!ValidIdx(v, idx)) return sq_throwerror(v, "invalid stack index")

// Leaves the calling function on a bad index or a type other than T; otherwise var is a reference
// to the stack slot itself, not a copy of the value. It expands to several statements and declares
// var, so it cannot be the body of an unbraced if.
#define GET_TYPED(v, idx, T, var)                      \
  CHECK_IDX(v, idx);                                   \
  SQObjectPtr& var = StackAt(v, idx);                  \
  if (var._type != T) return TypeError(v, T)

// The state of one sq_compilebuffer call. The end is decided by size alone, so buf needs no
// terminating zero.
struct BufferReader {
  const SQChar* buf;
  SQInteger size;
  SQInteger pos;
};

// Returns 0 at the end of the source. Going through unsigned char keeps bytes above 127 from
// coming out negative.
SQInteger BufferRead(SQUserPointer up) {
  BufferReader* r = (BufferReader*)up;
  if (r->pos >= r->size) return 0;
  unsigned char c = (unsigned char)r->buf[r->pos++];
  // a zero byte inside the buffer is not the end of the source
  return c == 0 ? 256 : c;
}

}  // namespace

extern "C" {

// ---------- VM ----------
HSQUIRRELVM sq_open(SQInteger initialstacksize) {
  SQSharedState* ss = new SQSharedState();
  ss->Init();
  SQVM* v = new SQVM(ss);
  v->_uiRef++;  // owned by the host until sq_close
  ss->_rootvm = v;
  v->Init(nullptr, initialstacksize);
  sqbase_register(v);
  // The host starts with an empty stack, whatever the set-up above has left there.
  sq_settop(v, 0);
  return v;
}

HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
  SQSharedState* ss = _ss(friendvm);
  SQVM* v = new SQVM(ss);
  SQObjectPtr keep(v);  // frees the thread if it cannot be set up
  v->Init(friendvm, initialstacksize);
  friendvm->Push(keep);
  return v;
}

// Suspension is tested first because a suspended VM keeps its call frames and would otherwise be
// reported as running.
SQInteger sq_getvmstate(HSQUIRRELVM v) {
  if (v->_suspended) return SQ_VMSTATE_SUSPENDED;
  if (!v->_callsstack.empty()) return SQ_VMSTATE_RUNNING;
  return SQ_VMSTATE_IDLE;
}

// Null removes the handler. A value of another type leaves the old handler in place, yet it is
// popped all the same, so the stack shrinks by one in each case.
void sq_seterrorhandler(HSQUIRRELVM v) {
  SQObjectPtr& o = v->Top();
  if (o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE || o._type == OT_NULL) v->_errorhandler = o;
  v->Pop();
}

// Takes the same values as sq_seterrorhandler and pops in the same way. SetDebugHook receives the
// script hook and the native one together, so setting one kind here passes an empty value for the
// other.
void sq_setdebughook(HSQUIRRELVM v) {
  SQObjectPtr& o = v->Top();
  if (o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE || o._type == OT_NULL) v->SetDebugHook(o, nullptr);
  v->Pop();
}

void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook) {
  v->SetDebugHook(SQObjectPtr(), hook);
}

void sq_setstepbudget(HSQUIRRELVM v, SQInteger steps) {
  SQSharedState* ss = _ss(v);
  ss->_budgeted = steps >= 0;
  ss->_stepsleft = steps >= 0 ? steps : 0;
  // every VM of the state (the threads too) keeps its own copy of the flag
  for (SQCollectable* c = ss->_gcchain; c; c = c->_gcnext) {
    if (SQVM* t = dynamic_cast<SQVM*>(c)) {
      t->_budgeted = ss->_budgeted;
      t->UpdatePlainCalls();
    }
  }
}

SQInteger sq_getstepbudget(HSQUIRRELVM v) { return _ss(v)->_budgeted ? _ss(v)->_stepsleft : -1; }

void sq_interrupt(HSQUIRRELVM v) { _ss(v)->_interrupted.store(true, std::memory_order_relaxed); }

void sq_close(HSQUIRRELVM v) {
  SQSharedState* ss = _ss(v);
  ss->_closing = true;
  sq_settop(v, 0);
  v->Finalize();
  // drop every object: whatever remains is unreachable now
  std::vector<SQObjectPtr> all;
  for (SQCollectable* c = ss->_gcchain; c; c = c->_gcnext) {
    if (c == v) continue;
    c->_uiRef++;
  }
  std::vector<SQCollectable*> objs;
  for (SQCollectable* c = ss->_gcchain; c; c = c->_gcnext)
    if (c != v) objs.push_back(c);
  for (SQCollectable* c : objs) c->Finalize();
  ss->_registry.Null();
  ss->_consts.Null();
  SQObjectPtr* dds[] = {&ss->_table_default_delegate, &ss->_array_default_delegate, &ss->_string_default_delegate,
                        &ss->_number_default_delegate, &ss->_generator_default_delegate, &ss->_closure_default_delegate,
                        &ss->_thread_default_delegate, &ss->_class_default_delegate, &ss->_instance_default_delegate,
                        &ss->_weakref_default_delegate, &ss->_userdata_default_delegate};
  for (SQObjectPtr* d : dds) d->Null();
  for (SQCollectable* c : objs) {
    if (--c->_uiRef == 0) sq_releaseref(c);
  }
  if (v->_releasehook) v->_releasehook(v->_foreignptr, 0);
  if (ss->_releasehook) ss->_releasehook(ss->_foreignptr, 0);
  // whatever still lives was held by the host without a reference: free it now
  while (ss->_gcchain) {
    SQCollectable* c = ss->_gcchain;
    if (c == v) {
      c->Unlink();
      continue;
    }
    c->Unlink();
  }
  for (int i = 0; i < MT_LAST; i++) ss->_metamethodnames[i].Null();
  ss->_constructorname.Null();
  ss->_emptystring.Null();
  ss->_outofmemorytext.Null();
  ss->_nativeexceptiontext.Null();
  delete v;
  ss->_strings.~SQStringTable();
  new (&ss->_strings) SQStringTable();
  delete ss;
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_foreignptr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->_foreignptr; }
void sq_setsharedforeignptr(HSQUIRRELVM v, SQUserPointer p) { _ss(v)->_foreignptr = p; }
SQUserPointer sq_getsharedforeignptr(HSQUIRRELVM v) { return _ss(v)->_foreignptr; }
void sq_setvmreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook) { v->_releasehook = hook; }
SQRELEASEHOOK sq_getvmreleasehook(HSQUIRRELVM v) { return v->_releasehook; }
void sq_setsharedreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook) { _ss(v)->_releasehook = hook; }
SQRELEASEHOOK sq_getsharedreleasehook(HSQUIRRELVM v) { return _ss(v)->_releasehook; }

// Both functions are kept in the shared state, so setting them through one VM changes them for its
// threads too.
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc) {
  _ss(v)->_printfunc = printfunc;
  _ss(v)->_errorfunc = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return _ss(v)->_printfunc; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return _ss(v)->_errorfunc; }

// Suspends nothing by itself. A native function has to return this value as its own result for the
// VM to act on it.
SQRESULT sq_suspendvm(HSQUIRRELVM v) {
  (void)v;
  return SQ_SUSPEND_FLAG;
}

// Continues a suspended thread at the point where it stopped. With wakeupret the top value is
// popped and becomes the result of the suspending call or, with throwerror, the error raised
// there; without wakeupret that value is null.
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror, SQBool throwerror) {
  if (!v->_suspended) return sq_throwerror(v, "cannot wakeup a idle thread");
  SQObjectPtr val;
  if (wakeupret) {
    val = v->Top();
    v->Pop();
  }
  v->_suspended = 0;
  // _suspended_target is the slot, relative to _stackbase, that waits for the result of the
  // suspending call. When it is negative, the value is not stored.
  if (v->_suspended_target >= 0 && v->ci) v->_stack[v->_stackbase + v->_suspended_target] = val;
  SQObjectPtr ret;
  bool ok;
  if (throwerror) {
    v->_lasterror = val;
    // the error is raised at the suspension point
    ok = false;
    // The thread runs on only if HandleError returns true. Otherwise ok stays false and the caller
    // gets SQ_ERROR with nothing pushed.
    if (v->HandleError(raiseerror != 0)) {
      SQObjectPtr dummy;
      ok = v->Execute(dummy, 0, 0, ret, raiseerror != 0, ET_RESUME_VM);
    }
  } else {
    SQObjectPtr dummy;
    ok = v->Execute(dummy, 0, 0, ret, raiseerror != 0, ET_RESUME_VM);
  }
  if (!ok) return SQ_ERROR;
  if (retval) v->Push(ret);
  return SQ_OK;
}

SQInteger sq_getversion(void) { return SQUIRREL_VERSION_NUMBER; }

// ---------- compiler ----------
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename, SQBool raiseerror) {
  SQObjectPtr proto, err;
  SQInteger line = 0, col = 0;
  if (SQ_Compile(v, read, p, sourcename, proto, err, line, col)) {
    // The compiler delivers only a function prototype. It has to be wrapped in a closure before it
    // can be called, and that closure is what the caller finds on the stack.
    SQClosure* c = SQClosure::Create(_ss(v), _funcproto(proto), SQObjectPtr());
    v->Push(SQObjectPtr(c));
    return SQ_OK;
  }
  // raiseerror decides only whether the handler is told. The message goes into _lasterror in both
  // cases, so a host that compiles quietly can still fetch it with sq_getlasterror.
  if (raiseerror && _ss(v)->_compilererrorhandler) {
    _ss(v)->_compilererrorhandler(v, _string(err)->_val, sourcename ? sourcename : "unnamedbuffer", line, col);
  }
  v->_lasterror = err;
  return SQ_ERROR;
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename, SQBool raiseerror) {
  // A negative size means that s is zero-terminated and gets measured here. With an explicit size,
  // zero bytes inside the buffer are part of the source.
  BufferReader r{s, size < 0 ? (SQInteger)strlen(s) : size, 0};
  return sq_compile(v, BufferRead, &r, sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { _ss(v)->_debuginfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { _ss(v)->_notifyallexceptions = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { _ss(v)->_compilererrorhandler = f; }

// ---------- stack ----------
void sq_push(HSQUIRRELVM v, SQInteger idx) {
  // There is no result to report a failure with, so an invalid index pushes null. The stack grows
  // by one in either case, which keeps the caller's pops balanced.
  if (!ValidIdx(v, idx)) { v->Push(SQObjectPtr()); return; }
  SQObjectPtr o = StackAt(v, idx);
  v->Push(o);
}
// Stops at the frame's base: with 3 values on the stack, sq_pop(v, 5) removes 3. Going further
// would take values that belong to the calling function.
void sq_pop(HSQUIRRELVM v, SQInteger n) {
  for (SQInteger i = 0; i < n && v->_top > v->_stackbase; i++) v->Pop();
}
void sq_poptop(HSQUIRRELVM v) {
  if (v->_top > v->_stackbase) v->Pop();
}
void sq_remove(HSQUIRRELVM v, SQInteger idx) {
  if (!ValidIdx(v, idx)) return;
  // The index is turned into an absolute position, then the values above move down by one and the
  // vacated last slot is popped. Removing index 2 from a, b, c, d leaves a, c, d.
  SQInteger abs = idx > 0 ? v->_stackbase + idx - 1 : v->_top + idx;
  for (SQInteger i = abs; i < v->_top - 1; i++) v->_stack[i] = std::move(v->_stack[i + 1]);
  v->Pop();
}
SQInteger sq_gettop(HSQUIRRELVM v) { return v->_top - v->_stackbase; }
// Shrinking pops values, growing fills up with nulls: from top 2, a newtop of 5 pushes three
// nulls. A negative newtop empties the frame.
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
  if (newtop < 0) newtop = 0;
  SQInteger top = sq_gettop(v);
  if (top > newtop) sq_pop(v, top - newtop);
  else {
    v->EnsureStack(newtop - top);
    while (top++ < newtop) v->Push(SQObjectPtr());
  }
}
SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
  if (nsize < 0) return sq_throwerror(v, "negative size");
  v->EnsureStack(nsize);
  return SQ_OK;
}
// Compares the value at -2 with the one at -1 and leaves both on the stack. A failed comparison
// returns 0, the same as equality, so a caller that may meet unrelated types has to ask
// sq_cmpfailed before the next sq_cmp overwrites the flag.
SQInteger sq_cmp(HSQUIRRELVM v) {
  SQInteger res = 0;
  SQObjectPtr a = StackAt(v, -2), b = StackAt(v, -1);
  v->_cmpfailed = !v->ObjCmp(a, b, res);
  return v->_cmpfailed ? 0 : res;
}
SQBool sq_cmpfailed(HSQUIRRELVM v) { return v->_cmpfailed ? SQTrue : SQFalse; }
// Copies despite its name: the value stays on src as well. An invalid index pushes null on dest.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) {
  SQObjectPtr o = ValidIdx(src, idx) ? StackAt(src, idx) : SQObjectPtr();
  dest->Push(o);
}

// ---------- object creation ----------
// Room asked for up front is bounded (a larger container grows the usual way past it).
constexpr SQInteger kMaxRoomHint = SQInteger(1) << 20;

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
  SQUserData* u = SQUserData::Create(_ss(v), (SQInteger)size);
  v->Push(SQObjectPtr(u));
  return u->_data;
}
void sq_newtable(HSQUIRRELVM v) { v->Push(SQObjectPtr(SQTable::Create(_ss(v), 0))); }
void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity) {
  SQInteger room = initialcapacity < 0 ? 0 : (initialcapacity > kMaxRoomHint ? kMaxRoomHint : initialcapacity);
  SQTable* t;
  try {
    t = SQTable::Create(_ss(v), room);
  } catch (const std::bad_alloc&) {
    t = SQTable::Create(_ss(v), 0);
  }
  v->Push(SQObjectPtr(t));
}
void sq_newarrayex(HSQUIRRELVM v, SQInteger capacity) {
  SQInteger room = capacity < 0 ? 0 : (capacity > kMaxRoomHint ? kMaxRoomHint : capacity);
  SQArray* a;
  try {
    a = SQArray::Create(_ss(v), 0, room);
  } catch (const std::bad_alloc&) {
    a = SQArray::Create(_ss(v), 0);
  }
  v->Push(SQObjectPtr(a));
}
void sq_newarray(HSQUIRRELVM v, SQInteger size) {
  // natives run under a handler that turns this into an "out of memory" script error
  if (size > SQ_MAX_ARRAY_SIZE) throw std::bad_alloc();
  v->Push(SQObjectPtr(SQArray::Create(_ss(v), size < 0 ? 0 : size)));
}
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
  SQNativeClosure* nc = SQNativeClosure::Create(_ss(v), func, (SQInteger)nfreevars);
  SQInteger n = (SQInteger)nfreevars;
  if (n > sq_gettop(v)) n = sq_gettop(v);
  for (SQInteger i = 0; i < n; i++) nc->_outervalues[(size_t)i] = StackAt(v, -n + i);
  sq_pop(v, n);
  v->Push(SQObjectPtr(nc));
}

// Gives the type bits of one typemask letter. The result -1, from '.', has all bits set and
// accepts any type, while 0 marks a letter that is not known and makes sq_setparamscheck fail.
static SQInteger TypeMaskOf(char c) {
  switch (c) {
    case 'o': return _RT_NULL;
    case 'i': return _RT_INTEGER;
    case 'f': return _RT_FLOAT;
    case 'n': return _RT_FLOAT | _RT_INTEGER;
    case 's': return _RT_STRING;
    case 't': return _RT_TABLE;
    case 'a': return _RT_ARRAY;
    case 'u': return _RT_USERDATA;
    case 'c': return _RT_CLOSURE | _RT_NATIVECLOSURE;
    case 'b': return _RT_BOOL;
    case 'g': return _RT_GENERATOR;
    case 'p': return _RT_USERPOINTER;
    case 'v': return _RT_THREAD;
    case 'x': return _RT_INSTANCE;
    case 'y': return _RT_CLASS;
    case 'r': return _RT_WEAKREF;
    case '.': return -1;
    default: return 0;
  }
}

// Each letter of typemask describes one parameter, and '|' joins alternatives for the same one.
// For "t s|n", 't' stores the table mask, the space is skipped, 's' holds back its mask because
// '|' follows, and 'n' adds integer and float before storing. That makes two entries, and
// SQ_MATCHTYPEMASKSTRING sets the parameter count to 2.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask) {
  GET_TYPED(v, -1, OT_NATIVECLOSURE, o);
  SQNativeClosure* nc = _nativeclosure(o);
  nc->_nparamscheck = nparamscheck;
  // Without this the masks of an earlier call would stay in front of the new ones and be matched
  // to the wrong parameters.
  nc->_typecheck.clear();
  if (typemask) {
    SQInteger mask = 0;
    bool any = false;
    for (const char* p = typemask; *p; p++) {
      if (*p == ' ') continue;
      if (*p == '|') {
        continue;
      }
      SQInteger m = TypeMaskOf(*p);
      if (m == 0) return sq_throwerror(v, "invalid typemask");
      // Once '.' is among the alternatives the mask stays -1, as further letters cannot widen it.
      if (m == -1) mask = -1;
      else if (mask != -1) mask |= m;
      any = true;
      if (p[1] != '|') {
        nc->_typecheck.push_back(mask);
        mask = 0;
        any = false;
      } else {
        // Steps onto the '|' so that the loop's own increment lands on the next letter. A '|' that
        // ends the string has no type after it and is refused.
        p++;
        if (!p[1]) return sq_throwerror(v, "invalid typemask");
      }
    }
    (void)any;
    if (nparamscheck == SQ_MATCHTYPEMASKSTRING) nc->_nparamscheck = (SQInteger)nc->_typecheck.size();
  } else if (nparamscheck == SQ_MATCHTYPEMASKSTRING) {
    nc->_nparamscheck = 0;
  }
  return SQ_OK;
}

SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  SQObjectPtr& env = StackAt(v, -1);
  if (o._type != OT_CLOSURE && o._type != OT_NATIVECLOSURE) return sq_throwerror(v, "the target is not a closure");
  if (!ISREFCOUNTED(env._type) && env._type != OT_NULL) {
  }
  if (env._type != OT_TABLE && env._type != OT_INSTANCE && env._type != OT_CLASS && env._type != OT_ARRAY &&
      env._type != OT_USERDATA && env._type != OT_CLOSURE && env._type != OT_NATIVECLOSURE)
    return sq_throwerror(v, "invalid environment");
  SQObjectPtr w(_refcounted(env)->GetWeakRef(env._type));
  SQObjectPtr res;
  if (o._type == OT_CLOSURE) {
    SQClosure* c = _closure(o)->Clone();
    c->_env = w;
    res = SQObjectPtr(c);
  } else {
    SQNativeClosure* c = _nativeclosure(o)->Clone();
    c->_env = w;
    c->_intrinsic = SQI_NONE;  // its 'this' is the environment now
    res = SQObjectPtr(c);
  }
  v->Pop();
  v->Push(res);
  return SQ_OK;
}

// Takes the table from the top of the stack and pops it only on success; after an error it is
// still there for the caller to remove.
SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  SQObjectPtr root = v->Top();
  if (root._type != OT_TABLE) return sq_throwerror(v, "invalid type");
  if (o._type == OT_CLOSURE) _closure(o)->_root = root;
  else if (o._type == OT_NATIVECLOSURE) _nativeclosure(o)->_root = root;
  else return sq_throwerror(v, "invalid type");
  v->Pop();
  return SQ_OK;
}

SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  SQObjectPtr r;
  if (o._type == OT_CLOSURE) r = _closure(o)->_root;
  else if (o._type == OT_NATIVECLOSURE) r = _nativeclosure(o)->_root;
  else return sq_throwerror(v, "invalid type");
  // A closure with no root table of its own reports the root table of the VM asking.
  if (r._type != OT_TABLE) r = v->_roottable;
  v->Push(r);
  return SQ_OK;
}

// A null pointer is pushed as the null value, not as an empty string.
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {
  if (!s) { v->Push(SQObjectPtr()); return; }
  v->Push(SQObjectPtr(_ss(v)->Str(s, len)));
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { v->Push(SQObjectPtr(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->Push(SQObjectPtr(n)); }
void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->Push(SQObjectPtr(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->Push(SQObjectPtr(p)); }
void sq_pushnull(HSQUIRRELVM v) { v->Push(SQObjectPtr()); }
void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread) { v->Push(SQObjectPtr(thread)); }

// An invalid index also gives OT_NULL, so the result alone does not tell a null value from a
// missing one.
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) {
  if (!ValidIdx(v, idx)) return OT_NULL;
  return StackAt(v, idx)._type;
}

SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  // The operand is copied off the stack because TypeOf may run a script metamethod, which works on
  // this same stack.
  SQObjectPtr o = StackAt(v, idx), res;
  if (!v->TypeOf(o, res)) return SQ_ERROR;
  v->Push(res);
  return SQ_OK;
}

// The unit depends on the type: characters for strings, used slots for tables, elements for
// arrays, and bytes for userdata and for the user data of classes and instances. Other types and
// invalid indices give -1, which cannot be confused with an empty container.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
  if (!ValidIdx(v, idx)) return -1;
  SQObjectPtr& o = StackAt(v, idx);
  switch (o._type) {
    case OT_STRING: return _string(o)->_len;
    case OT_TABLE: return _table(o)->CountUsed();
    case OT_ARRAY: return _array(o)->Size();
    case OT_USERDATA: return _userdata(o)->_size;
    case OT_INSTANCE: return _instance(o)->_memsize;
    case OT_CLASS: return _class(o)->_udsize;
    default: return -1;
  }
}

SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx) {
  if (!ValidIdx(v, idx)) return 0;
  return HashKey(StackAt(v, idx));
}

// Pushes null for a class without a base, so success adds one value in both cases.
SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
  GET_TYPED(v, idx, OT_CLASS, o);
  if (_class(o)->_base) v->Push(SQObjectPtr(_class(o)->_base));
  else v->Push(SQObjectPtr());
  return SQ_OK;
}

// Expects the instance at -2 and the class at -1 and leaves both in place. Values of other types
// count as a plain false and set no error.
SQBool sq_instanceof(HSQUIRRELVM v) {
  SQObjectPtr& inst = StackAt(v, -2);
  SQObjectPtr& cl = StackAt(v, -1);
  if (inst._type != OT_INSTANCE || cl._type != OT_CLASS) return SQFalse;
  return _instance(inst)->InstanceOf(_class(cl)) ? SQTrue : SQFalse;
}

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr o = StackAt(v, idx), res;
  if (!v->ToString(o, res)) return SQ_ERROR;
  v->Push(res);
  return SQ_OK;
}

// Applies the script language's truth test to a value of any type, whereas sq_getbool accepts only
// a bool. An invalid index counts as false.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
  if (!ValidIdx(v, idx)) { *b = SQFalse; return; }
  *b = SQ_IsFalse(StackAt(v, idx)) ? SQFalse : SQTrue;
}

// Hands out the string object's own characters, not a copy, so the pointer lasts only as long as
// something refers to the string.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) {
  GET_TYPED(v, idx, OT_STRING, o);
  *c = _string(o)->_val;
  return SQ_OK;
}

// The size is the stored length, not one found by looking for a zero, so zero bytes inside the
// string are counted.
SQRESULT sq_getstringandsize(HSQUIRRELVM v, SQInteger idx, const SQChar** c, SQInteger* size) {
  GET_TYPED(v, idx, OT_STRING, o);
  *c = _string(o)->_val;
  *size = _string(o)->_len;
  return SQ_OK;
}

// Floats are accepted and converted, but a bool is a type error. On failure *i is left untouched.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_INTEGER) { *i = _integer(o); return SQ_OK; }
  if (o._type == OT_FLOAT) { *i = SQ_FloatToInteger(_float(o)); return SQ_OK; }
  return TypeError(v, OT_INTEGER);
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_FLOAT) { *f = _float(o); return SQ_OK; }
  if (o._type == OT_INTEGER) { *f = (SQFloat)_integer(o); return SQ_OK; }
  return TypeError(v, OT_FLOAT);
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_BOOL) { *b = _integer(o) ? SQTrue : SQFalse; return SQ_OK; }
  return TypeError(v, OT_BOOL);
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM* thread) {
  GET_TYPED(v, idx, OT_THREAD, o);
  *thread = _thread(o);
  return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) {
  GET_TYPED(v, idx, OT_USERPOINTER, o);
  *p = _userpointer(o);
  return SQ_OK;
}

// typetag may be null when the caller has no use for it, but p must not be.
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer* typetag) {
  GET_TYPED(v, idx, OT_USERDATA, o);
  *p = _userdata(o)->_data;
  if (typetag) *typetag = _userdata(o)->_typetag;
  return SQ_OK;
}

// Instances are refused here because they have no tag of their own: sq_getobjtypetag reads theirs
// from the class, so tagging the class tags its instances as well.
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_USERDATA) _userdata(o)->_typetag = typetag;
  else if (o._type == OT_CLASS) _class(o)->_typetag = typetag;
  else return sq_throwerror(v, "invalid object type");
  return SQ_OK;
}

// Works on a raw object without a VM, so it can only return SQ_ERROR. sq_gettypetag adds the error
// message.
SQRESULT sq_getobjtypetag(const HSQOBJECT* o, SQUserPointer* typetag) {
  switch (o->_type) {
    case OT_INSTANCE: *typetag = o->_unVal.pInstance->_class->_typetag; return SQ_OK;
    case OT_USERDATA: *typetag = o->_unVal.pUserData->_typetag; return SQ_OK;
    case OT_CLASS: *typetag = o->_unVal.pClass->_typetag; return SQ_OK;
    default: return SQ_ERROR;
  }
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag) {
  CHECK_IDX(v, idx);
  if (SQ_FAILED(sq_getobjtypetag(&StackAt(v, idx), typetag))) return sq_throwerror(v, "invalid object type");
  return SQ_OK;
}

// An invalid index or a type that has no hook is ignored without an error.
void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
  if (!ValidIdx(v, idx)) return;
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_USERDATA) _userdata(o)->_hook = hook;
  else if (o._type == OT_INSTANCE) _instance(o)->_hook = hook;
  else if (o._type == OT_CLASS) _class(o)->_hook = hook;
}

SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx) {
  if (!ValidIdx(v, idx)) return nullptr;
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_USERDATA) return _userdata(o)->_hook;
  if (o._type == OT_INSTANCE) return _instance(o)->_hook;
  if (o._type == OT_CLASS) return _class(o)->_hook;
  return nullptr;
}

// The whole state shares this one buffer. A later request may overwrite its contents or, when it
// is larger, move it, so the pointer must not be kept across another use. The extra byte leaves
// room for a terminating zero.
SQChar* sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) {
  std::vector<char>& sp = _ss(v)->_scratchpad;
  if (minsize < 0) minsize = 0;
  if (sp.size() < (size_t)minsize + 1) sp.resize((size_t)minsize + 1);
  return sp.data();
}

// Levels count from the innermost call outwards, while the vector grows inwards: with 3 frames,
// level 0 is entry 2 and level 2 is entry 0. The pointer leads into _callsstack, so it must not be
// kept across a call.
static SQCallInfo* FrameAt(HSQUIRRELVM v, SQInteger level) {
  SQInteger n = (SQInteger)v->_callsstack.size();
  if (level < 0 || level >= n) return nullptr;
  return &v->_callsstack[(size_t)(n - 1 - level)];
}

// Native frames are refused. A native function asking at level 0 finds its own frame and gets the
// error; its caller is at level 1.
SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo* fi) {
  SQCallInfo* c = FrameAt(v, level);
  if (!c || c->_closure._type != OT_CLOSURE) return sq_throwerror(v, "the object is not a closure");
  SQFunctionProto* p = _closure(c->_closure)->proto();
  // The prototype's address serves as the id, so all closures made from the same function share
  // it.
  fi->funcid = p;
  fi->name = p->_name._type == OT_STRING ? _string(p->_name)->_val : "unknown";
  fi->source = p->_sourcename._type == OT_STRING ? _string(p->_sourcename)->_val : "unknown";
  return SQ_OK;
}

SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger* nparams, SQUnsignedInteger* nfreevars) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_CLOSURE) {
    SQFunctionProto* p = _closure(o)->proto();
    *nparams = (SQUnsignedInteger)p->_nparams;
    *nfreevars = (SQUnsignedInteger)p->_outervalues.size();
    return SQ_OK;
  }
  // For a native closure nparams is the raw parameter check cast to unsigned, so a negative one
  // has to be cast back to SQInteger before it is read.
  if (o._type == OT_NATIVECLOSURE) {
    *nparams = (SQUnsignedInteger)_nativeclosure(o)->_nparamscheck;
    *nfreevars = (SQUnsignedInteger)_nativeclosure(o)->_outervalues.size();
    return SQ_OK;
  }
  return sq_throwerror(v, "the object is not a closure");
}

SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_CLOSURE) { v->Push(_closure(o)->proto()->_name); return SQ_OK; }
  if (o._type == OT_NATIVECLOSURE) { v->Push(_nativeclosure(o)->_name); return SQ_OK; }
  return sq_throwerror(v, "the target is not a closure");
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name) {
  GET_TYPED(v, idx, OT_NATIVECLOSURE, o);
  _nativeclosure(o)->_name = SQObjectPtr(_ss(v)->Str(name));
  return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
  GET_TYPED(v, idx, OT_INSTANCE, o);
  _instance(o)->_userpointer = p;
  return SQ_OK;
}

// Tags are compared up the chain of base classes, so an instance of a derived class passes a check
// for its base's tag. A null typetag skips the check. *p is already written when the check fails,
// so the caller has to go by the returned result.
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag) {
  GET_TYPED(v, idx, OT_INSTANCE, o);
  *p = _instance(o)->_userpointer;
  if (typetag) {
    for (SQClass* c = _instance(o)->_class; c; c = c->_base)
      if (c->_typetag == typetag) return SQ_OK;
    return sq_throwerror(v, "invalid type tag");
  }
  return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
  GET_TYPED(v, idx, OT_CLASS, o);
  // Instances of a locked class may already exist with the old user-data size.
  if (_class(o)->_locked) return sq_throwerror(v, "the class is locked");
  if (udsize < 0) return sq_throwerror(v, "negative size");
  _class(o)->_udsize = udsize;
  return SQ_OK;
}

// With hasbase the base on top of the stack is replaced by the new class; otherwise the class is
// simply pushed.
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
  SQClass* base = nullptr;
  if (hasbase) {
    SQObjectPtr& b = StackAt(v, -1);
    if (b._type != OT_CLASS) return sq_throwerror(v, "invalid base type");
    base = _class(b);
  }
  // Holds the base until the function returns, independent of the stack slot that is popped below.
  SQObjectPtr keep = hasbase ? StackAt(v, -1) : SQObjectPtr();
  SQObjectPtr c(SQClass::Create(_ss(v), base));
  if (hasbase) v->Pop();
  v->Push(c);
  return SQ_OK;
}

// Only creates the instance; the script constructor is not run.
SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
  GET_TYPED(v, idx, OT_CLASS, o);
  v->Push(SQObjectPtr(_class(o)->CreateInstance()));
  return SQ_OK;
}

// Expects the key at -2 and the new attributes at -1, and replaces both with the old attributes. A
// null key stands for the class itself, any other key for one of its members.
SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
  GET_TYPED(v, idx, OT_CLASS, o);
  SQObjectPtr key = StackAt(v, -2), val = StackAt(v, -1), old;
  if (key._type == OT_NULL) {
    old = _class(o)->_attributes;
    _class(o)->_attributes = val;
  } else {
    // The lookup fetches the old attributes and also rejects a name that is no member. In that
    // case key and value stay on the stack.
    if (!_class(o)->GetAttributes(key, old)) return sq_throwerror(v, "wrong index");
    _class(o)->SetAttributes(key, val);
  }
  v->Pop(2);
  v->Push(old);
  return SQ_OK;
}

// Replaces the key on top with its attributes. As in sq_setattributes, a null key asks for those
// of the class itself.
SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
  GET_TYPED(v, idx, OT_CLASS, o);
  SQObjectPtr key = StackAt(v, -1), res;
  if (key._type == OT_NULL) res = _class(o)->_attributes;
  else if (!_class(o)->GetAttributes(key, res)) return sq_throwerror(v, "wrong index");
  v->Pop();
  v->Push(res);
  return SQ_OK;
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
  GET_TYPED(v, idx, OT_INSTANCE, o);
  v->Push(SQObjectPtr(_instance(o)->_class));
  return SQ_OK;
}

// Only reference-counted objects can be referred to weakly. Other values, such as integers, are
// pushed as they are, so the stack grows by one in each case.
void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
  if (!ValidIdx(v, idx)) { v->Push(SQObjectPtr()); return; }
  SQObjectPtr o = StackAt(v, idx);
  if (ISREFCOUNTED(o._type)) v->Push(SQObjectPtr(_refcounted(o)->GetWeakRef(o._type)));
  else v->Push(o);
}

// Pushes the state's own delegate and not a copy, so slots added to it show up on the values of
// that type throughout the state.
SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) {
  SQObjectPtr* d = _ss(v)->DelegateFor(t);
  if (!d) return sq_throwerror(v, "the type doesn't have a default delegate");
  v->Push(*d);
  return SQ_OK;
}

SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE* handle) {
  GET_TYPED(v, idx, OT_CLASS, o);
  SQObjectPtr key = StackAt(v, -1);
  SQTable::Node* n = _class(o)->_members->GetNode(key);
  if (!n) return sq_throwerror(v, "wrong index");
  // The member table stores an encoded position, from which both the kind and the index are taken.
  // _static means that the value lies in the class's _methods, so it is set for methods as well as
  // for static members.
  handle->_static = MemberIsField(n->val) ? SQFalse : SQTrue;
  handle->_index = MemberIdx(n->val);
  v->Pop();
  return SQ_OK;
}

// Finds the storage behind a handle: a field lies in the instance's _values or, for a class, in
// its _defaultvalues, and the rest lies in the class's _methods. A handle records no class, only a
// kind and an index, so it has to come from the class of the object it is used on. An index out of
// range gives null.
static SQObjectPtr* HandleSlot(HSQUIRRELVM v, SQObjectPtr& o, const HSQMEMBERHANDLE* h) {
  if (o._type == OT_INSTANCE) {
    SQInstance* i = _instance(o);
    if (h->_static) {
      if (h->_index < 0 || (size_t)h->_index >= i->_class->_methods.size()) return nullptr;
      return &i->_class->_methods[(size_t)h->_index].val;
    }
    if (h->_index < 0 || (size_t)h->_index >= i->_values.size()) return nullptr;
    return &i->_values[(size_t)h->_index];
  }
  if (o._type == OT_CLASS) {
    SQClass* c = _class(o);
    if (h->_static) {
      if (h->_index < 0 || (size_t)h->_index >= c->_methods.size()) return nullptr;
      return &c->_methods[(size_t)h->_index].val;
    }
    if (h->_index < 0 || (size_t)h->_index >= c->_defaultvalues.size()) return nullptr;
    return &c->_defaultvalues[(size_t)h->_index].val;
  }
  (void)v;
  return nullptr;
}

SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE* handle) {
  CHECK_IDX(v, idx);
  SQObjectPtr* s = HandleSlot(v, StackAt(v, idx), handle);
  if (!s) return sq_throwerror(v, "wrong member handle");
  SQObjectPtr val = *s;
  v->Push(val);
  return SQ_OK;
}

// Writes straight into the slot, so no metamethod runs. On a class, a field handle changes the
// default value.
SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE* handle) {
  CHECK_IDX(v, idx);
  SQObjectPtr* s = HandleSlot(v, StackAt(v, idx), handle);
  if (!s) return sq_throwerror(v, "wrong member handle");
  *s = StackAt(v, -1);
  v->Pop();
  return SQ_OK;
}

// ---------- object manipulation ----------
void sq_pushroottable(HSQUIRRELVM v) { v->Push(v->_roottable); }
void sq_pushregistrytable(HSQUIRRELVM v) { v->Push(_ss(v)->_registry); }
void sq_pushconsttable(HSQUIRRELVM v) { v->Push(_ss(v)->_consts); }
// Null is accepted as well and leaves the VM without a root table. A value of a wrong type is not
// popped.
SQRESULT sq_setroottable(HSQUIRRELVM v) {
  SQObjectPtr& o = StackAt(v, -1);
  if (o._type != OT_TABLE && o._type != OT_NULL) return sq_throwerror(v, "invalid type");
  v->_roottable = o;
  v->Pop();
  return SQ_OK;
}
// The constant table belongs to the shared state, so this changes it for all threads. Unlike the
// root table it cannot be null.
SQRESULT sq_setconsttable(HSQUIRRELVM v) {
  SQObjectPtr& o = StackAt(v, -1);
  if (o._type != OT_TABLE) return sq_throwerror(v, "invalid type, expected table");
  _ss(v)->_consts = o;
  v->Pop();
  return SQ_OK;
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
  CHECK_IDX(v, idx);
  if (sq_gettop(v) < 3) return sq_throwerror(v, "not enough params in the stack");
  SQObjectPtr& target = StackAt(v, idx);
  if (target._type == OT_TABLE && !_table(target)->_delegate && &target < &v->_stack[v->_top - 2] &&
      v->_stack[v->_top - 2]._type != OT_NULL) {
    // a plain table (the common case of building data): key and value move into it
    _table(target)->NewSlotMoved(v->_stack[v->_top - 2], v->_stack[v->_top - 1]);
    v->_top -= 2;
    return SQ_OK;
  }
  SQObjectPtr self = StackAt(v, idx), key = StackAt(v, -2), val = StackAt(v, -1);
  if (self._type == OT_TABLE && key._type == OT_NULL) return sq_throwerror(v, "null key");
  bool ok = v->NewSlot(self, key, val, bstatic != 0);
  v->Pop(2);
  return ok ? SQ_OK : SQ_ERROR;
}

// The key is popped only on success. After an error it is still on top, and nothing is pushed even
// if pushval is set.
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), key = StackAt(v, -1), res;
  if (key._type == OT_NULL) return sq_throwerror(v, "null is not a valid key");
  if (!v->DeleteSlot(self, key, res)) return SQ_ERROR;
  v->Pop();
  if (pushval) v->Push(res);
  return SQ_OK;
}

// Expects the key at -2 and the value at -1; both are popped on success and on failure alike.
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), key = StackAt(v, -2), val = StackAt(v, -1);
  bool ok = v->Set(self, key, val, false);
  v->Pop(2);
  return ok ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), key = StackAt(v, -1), res;
  // Get returns false both for a missing key and for an error inside a metamethod. The flag tells
  // them apart, so that the metamethod's own error is not replaced by an index error below. It is
  // cleared first because an old value would hide a missing key.
  v->_metaerror = false;
  if (v->Get(self, key, res, false, false)) {
    v->Pop();
    v->Push(res);
    return SQ_OK;
  }
  if (!v->_metaerror) v->Raise_IdxError(key);
  v->_metaerror = false;
  v->Pop();
  return SQ_ERROR;
}

// Reads the container directly, without delegates or metamethods. The key is popped on each path
// once the index is valid, and a value is pushed only on success.
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), key = StackAt(v, -1), res;
  bool ok = false;
  switch (self._type) {
    case OT_TABLE: ok = _table(self)->Get(key, res); break;
    case OT_CLASS: ok = _class(self)->Get(key, res); break;
    case OT_INSTANCE: ok = _instance(self)->Get(key, res); break;
    case OT_ARRAY:
      if (key._type == OT_INTEGER || key._type == OT_FLOAT) {
        SQInteger i = key._type == OT_INTEGER ? _integer(key) : SQ_FloatToInteger(_float(key));
        // A position out of range leaves ok false and ends in the same error as a missing table
        // key.
        if (i >= 0 && i < _array(self)->Size()) { res = RealVal(_array(self)->_values[(size_t)i]); ok = true; }
      } else {
        v->Pop();
        return sq_throwerror(v, "invalid index type for an array");
      }
      break;
    default:
      v->Pop();
      return sq_throwerror(v, "rawget works only on array/table/instance and class");
  }
  v->Pop();
  if (!ok) return sq_throwerror(v, "the index doesn't exist");
  v->Push(res);
  return SQ_OK;
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), key = StackAt(v, -2), val = StackAt(v, -1);
  // Popping before the checks gives the same stack on success and failure. The three values were
  // copied above, so they outlive their slots.
  v->Pop(2);
  if (key._type == OT_NULL) return sq_throwerror(v, "null key");
  switch (self._type) {
    case OT_TABLE: _table(self)->NewSlot(key, val); return SQ_OK;
    case OT_CLASS:
      // a locked class takes new methods only; other values are ignored
      if (_class(self)->_locked && val._type != OT_CLOSURE && val._type != OT_NATIVECLOSURE) return SQ_OK;
      if (!v->NewSlotA(self, key, val, SQObjectPtr(), false, true)) return SQ_ERROR;
      return SQ_OK;
    case OT_INSTANCE:
      // An instance has a fixed set of members, so setting an unknown key fails instead of adding
      // a slot.
      if (_instance(self)->Set(key, val)) return SQ_OK;
      v->Raise_IdxError(key);
      return SQ_ERROR;
    case OT_ARRAY:
      if (!v->Set(self, key, val, true)) return SQ_ERROR;
      return SQ_OK;
    default:
      return sq_throwerror(v, "rawset works only on array/table/class and instance");
  }
}

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), key = StackAt(v, -1), res;
  // The key is gone from here on, also when the type check fails. A key that is not in the table
  // is no error: with pushval the caller then gets null.
  v->Pop();
  if (self._type != OT_TABLE) return sq_throwerror(v, "rawdeleteslot works only on tables");
  SQTable::Node* n = _table(self)->GetNode(key);
  if (n) {
    // The value has to be read before Remove, which takes the node out of use.
    res = RealVal(n->val);
    _table(self)->Remove(key);
  }
  if (pushval) v->Push(res);
  return SQ_OK;
}

// Expects the key at -3, the value at -2 and the attributes at -1, and pops all three whatever
// NewSlotA returns.
SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
  GET_TYPED(v, idx, OT_CLASS, o);
  SQObjectPtr self = o, key = StackAt(v, -3), val = StackAt(v, -2), attrs = StackAt(v, -1);
  bool ok = v->NewSlotA(self, key, val, attrs, bstatic != 0, false);
  v->Pop(3);
  return ok ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
  GET_TYPED(v, idx, OT_CLASS, o);
  SQObjectPtr self = o, key = StackAt(v, -3), val = StackAt(v, -2), attrs = StackAt(v, -1);
  // The last argument is the one difference from sq_newmember: true asks for a raw insertion, past
  // the class's _newmember metamethod.
  bool ok = v->NewSlotA(self, key, val, attrs, bstatic != 0, true);
  v->Pop(3);
  return ok ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
  GET_TYPED(v, idx, OT_ARRAY, o);
  _array(o)->_values.push_back(StackAt(v, -1));
  v->Pop();
  return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  GET_TYPED(v, idx, OT_ARRAY, o);
  SQArray* a = _array(o);
  if (a->_values.empty()) return sq_throwerror(v, "empty array");
  // val keeps the element alive past pop_back. If nothing else refers to it, it is freed only when
  // the function returns, with the array already in order.
  SQObjectPtr val = a->_values.back();
  SQObjectPtr keep = o;
  a->_values.pop_back();
  if (pushval) v->Push(val);
  return SQ_OK;
}

// New elements are null when the array grows. The size limit is reported as a script error here,
// whereas sq_newarray, which has no result, throws.
SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
  GET_TYPED(v, idx, OT_ARRAY, o);
  if (newsize < 0) return sq_throwerror(v, "resizing to negative length");
  if (newsize > SQ_MAX_ARRAY_SIZE) return sq_throwerror(v, "out of memory");
  _array(o)->_values.resize((size_t)newsize);
  return SQ_OK;
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
  GET_TYPED(v, idx, OT_ARRAY, o);
  auto& vals = _array(o)->_values;
  // Swaps inwards from both ends: with 3 elements, i 0 and j 3 exchange the first and the last,
  // then i 1 and j 2 end the loop. Testing i + 1 < j before using j - 1 keeps the unsigned index
  // from wrapping on an empty array.
  for (size_t i = 0, j = vals.size(); i + 1 < j; i++, j--) std::swap(vals[i], vals[j - 1]);
  return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
  GET_TYPED(v, idx, OT_ARRAY, o);
  auto& vals = _array(o)->_values;
  if (itemidx < 0 || (size_t)itemidx >= vals.size()) return sq_throwerror(v, "index out of range");
  SQObjectPtr keep = vals[(size_t)itemidx];
  vals.erase((size_t)itemidx);
  return SQ_OK;
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
  GET_TYPED(v, idx, OT_ARRAY, o);
  auto& vals = _array(o)->_values;
  if (destpos < 0 || (size_t)destpos > vals.size()) return sq_throwerror(v, "index out of range");
  SQObjectPtr val = StackAt(v, -1);
  vals.insert((size_t)destpos, val);
  v->Pop();
  return SQ_OK;
}

// Pops the delegate on success only; null removes the current one.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), d = StackAt(v, -1);
  if (d._type != OT_TABLE && d._type != OT_NULL) return sq_throwerror(v, "invalid type");
  if (self._type == OT_TABLE) {
    // A cycle has to be refused because a lookup follows the delegates from table to table and
    // would not end. Userdata needs no such test, as only a table can be a delegate.
    if (!_table(self)->SetDelegate(d._type == OT_TABLE ? _table(d) : nullptr)) return sq_throwerror(v, "delagate cycle");
  } else if (self._type == OT_USERDATA) {
    _userdata(self)->SetDelegate(d._type == OT_TABLE ? _table(d) : nullptr);
  } else {
    return sq_throwerror(v, "wrong type");
  }
  v->Pop();
  return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr& self = StackAt(v, idx);
  SQTable* d = nullptr;
  if (self._type == OT_TABLE) d = _table(self)->_delegate;
  else if (self._type == OT_USERDATA) d = _userdata(self)->_delegate;
  else return sq_throwerror(v, "wrong type");
  if (d) v->Push(SQObjectPtr(d));
  else v->Push(SQObjectPtr());
  return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), res;
  if (!v->Clone(self, res)) return SQ_ERROR;
  v->Push(res);
  return SQ_OK;
}

// A script closure stores its free variables in outer cells, so the value is written through the
// cell and other closures that share the variable see it too. A native closure holds the values
// themselves, so only that closure changes.
SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
  CHECK_IDX(v, idx);
  SQObjectPtr& self = StackAt(v, idx);
  SQObjectPtr val = StackAt(v, -1);
  if (self._type == OT_CLOSURE) {
    SQClosure* c = _closure(self);
    if (nval >= c->_outervalues.size()) return sq_throwerror(v, "invalid free var index");
    *_outer(c->_outervalues[nval])->_valptr = val;
  } else if (self._type == OT_NATIVECLOSURE) {
    SQNativeClosure* c = _nativeclosure(self);
    if (nval >= c->_outervalues.size()) return sq_throwerror(v, "invalid free var index");
    c->_outervalues[nval] = val;
  } else {
    return sq_throwerror(v, "invalid type");
  }
  v->Pop();
  return SQ_OK;
}

// Returns the variable's name and pushes its value. A null result means that nothing was pushed,
// so a caller can count nval up from 0 until it gets null, popping one value after each success.
const SQChar* sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
  if (!ValidIdx(v, idx)) return nullptr;
  SQObjectPtr& self = StackAt(v, idx);
  if (self._type == OT_CLOSURE) {
    SQClosure* c = _closure(self);
    SQFunctionProto* p = c->proto();
    if (nval >= c->_outervalues.size()) return nullptr;
    v->Push(*_outer(c->_outervalues[nval])->_valptr);
    return _string(p->_outervalues[nval]._name)->_val;
  }
  if (self._type == OT_NATIVECLOSURE) {
    SQNativeClosure* c = _nativeclosure(self);
    if (nval >= c->_outervalues.size()) return nullptr;
    v->Push(c->_outervalues[nval]);
    return "@NATIVE";
  }
  return nullptr;
}

SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx), iter = StackAt(v, -1);
  SQObjectPtr k, val;
  SQInteger pos = iter._type == OT_INTEGER ? _integer(iter) : 0;
  switch (self._type) {
    case OT_TABLE: {
      SQInteger np = _table(self)->Next(pos, k, val);
      if (np < 0) return SQ_ERROR;
      StackAt(v, -1).SetInt(np);
      break;
    }
    case OT_ARRAY:
      if ((SQUnsignedInteger)pos >= (SQUnsignedInteger)_array(self)->Size()) return SQ_ERROR;
      k.SetInt(pos);
      val = RealVal(_array(self)->_values[(size_t)pos]);
      StackAt(v, -1).SetInt(pos + 1);
      break;
    case OT_CLASS: {
      SQInteger np = _class(self)->Next(pos, k, val);
      if (np < 0) return SQ_ERROR;
      StackAt(v, -1).SetInt(np);
      break;
    }
    case OT_INSTANCE: {
      SQObjectPtr enc;
      SQInteger np = _instance(self)->_class->_members->Next(pos, k, enc);
      if (np < 0) return SQ_ERROR;
      _instance(self)->Get(k, val);
      StackAt(v, -1).SetInt(np);
      break;
    }
    case OT_STRING:
      if ((SQUnsignedInteger)pos >= (SQUnsignedInteger)_string(self)->_len) return SQ_ERROR;
      k.SetInt(pos);
      val.SetInt((SQInteger)(signed char)_string(self)->_val[pos]);
      StackAt(v, -1).SetInt(pos + 1);
      break;
    default:
      return sq_throwerror(v, "cannot iterate");
  }
  v->Push(k);
  v->Push(val);
  return SQ_OK;
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
  GET_TYPED(v, idx, OT_WEAKREF, o);
  v->Push(SQObjectPtr(_weakref(o)->_obj));
  return SQ_OK;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr self = StackAt(v, idx);
  if (self._type == OT_TABLE) _table(self)->Clear();
  else if (self._type == OT_ARRAY) _array(self)->_values.clear();
  else return sq_throwerror(v, "clear only works on table and array");
  return SQ_OK;
}

// ---------- calls ----------
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
  // params counts the this value, so it is at least 1, and the closure lies one slot below the
  // arguments.
  if (params < 1 || sq_gettop(v) < params + 1) return sq_throwerror(v, "not enough parameters in the stack");
  // a new call: its errors have not been reported yet
  v->_error_notified = false;
  SQObjectPtr res;
  // With _top 10 and params 2, the closure is at _stack[7] and the arguments start at _stack[8],
  // which becomes the new frame's base. Only the arguments are popped afterwards; the closure
  // stays for the caller to reuse or remove.
  SQObjectPtr fn = StackAt(v, -(params + 1));
  bool ok = v->Call(fn, params, v->_top - params, res, raiseerror != 0);
  // A C++ exception that left a native function waits in the shared state until no call frames
  // remain. The outermost sq_call then throws it on to the host, after clearing it and popping the
  // arguments so that the VM can be used again.
  if (v->_callsstack.empty() && _ss(v)->_nativeexception) {
    std::exception_ptr e = _ss(v)->_nativeexception;
    _ss(v)->_nativeexception = nullptr;
    v->_error_notified = false;
    sq_pop(v, params);
    std::rethrow_exception(e);
  }
  // Only the end of the outermost call resets the flag. Within nested calls it has to survive, so
  // that the outer levels do not report the same error again.
  if (v->_callsstack.empty() && !v->_suspended) v->_error_notified = false;
  if (!v->_suspended) sq_pop(v, params);
  else if (ok) {
    // a suspended thread keeps its frames; the arguments stay below them
  }
  if (!ok) return SQ_ERROR;
  if (retval) v->Push(res);
  return SQ_OK;
}

// The generator stays on the stack below the result. After popping the result, the caller can
// resume it again at once.
SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
  SQObjectPtr g = StackAt(v, -1);
  if (g._type != OT_GENERATOR) return sq_throwerror(v, "only generators can be resumed");
  SQObjectPtr res;
  (void)raiseerror;
  if (!v->Resume(_generator(g), res)) return SQ_ERROR;
  if (retval) v->Push(res);
  return SQ_OK;
}

const SQChar* sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) {
  SQCallInfo* c = FrameAt(v, (SQInteger)level);
  if (!c || c->_closure._type != OT_CLOSURE) return nullptr;
  SQFunctionProto* p = _closure(c->_closure)->proto();
  // _ip already points behind the instruction being executed, so one back is its index.
  SQInteger ip = (SQInteger)(c->_ip - p->_instructions.data()) - 1;
  SQUnsignedInteger n = 0;
  // locals still in scope at the frame's position, in declaration order
  std::vector<const SQLocalVarInfo*> live;
  // A variable whose scope opens at the next instruction counts as live too: with ip 4, a
  // _start_op of 5 still passes, while an _end_op of 3 does not.
  for (const SQLocalVarInfo& lv : p->_localvarinfos)
    if (lv._start_op <= ip + 1 && lv._end_op >= ip) live.push_back(&lv);
  // idx counts in order of stack slot, whatever order the debug records are stored in.
  std::sort(live.begin(), live.end(), [](const SQLocalVarInfo* a, const SQLocalVarInfo* b) { return a->_pos < b->_pos; });
  for (const SQLocalVarInfo* lv : live) {
    if (n == idx) {
      // Slots are relative to the base of the inspected frame, not to the current one. The value
      // is pushed only together with a returned name, so null tells the caller that there is
      // nothing to pop.
      v->Push(v->_stack[c->_stackbase + lv->_pos]);
      return _string(lv->_name)->_val;
    }
    n++;
  }
  return nullptr;
}

SQRESULT sq_getcallee(HSQUIRRELVM v) {
  // the closure that called the running native function
  SQInteger n = (SQInteger)v->_callsstack.size();
  SQCallInfo* c = v->ci;
  // When a native function asks, the top frame is its own, so the one below is its caller. With a
  // script function on top, the current frame is used as it is.
  if (c && c->_native && n >= 2) c = &v->_callsstack[(size_t)n - 2];
  if (!c) return sq_throwerror(v, "no closure in the calls stack");
  v->Push(c->_closure);
  return SQ_OK;
}

// Only records the message; no frame is unwound here. A native function has to return the SQ_ERROR
// it gets for the error to be raised.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err) {
  v->_lasterror = SQObjectPtr(_ss(v)->Str(err ? err : ""));
  // A native debug hook returns nothing and cannot pass SQ_ERROR on, so this flag tells the VM
  // that the hook raised an error.
  if (v->_inhook) v->_hookthrew = true;
  return SQ_ERROR;
}

// Like sq_throwerror, but the error is the value on top of the stack, which may be of any type and
// is popped.
SQRESULT sq_throwobject(HSQUIRRELVM v) {
  v->_lasterror = v->Top();
  v->Pop();
  if (v->_inhook) v->_hookthrew = true;
  return SQ_ERROR;
}

void sq_reseterror(HSQUIRRELVM v) { v->_lasterror.Null(); }

SQRESULT sq_getlasterror(HSQUIRRELVM v) {
  v->Push(v->_lasterror);
  return SQ_OK;
}

// ---------- raw objects ----------
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po) {
  // The raw object is copied without adding a reference. A host that keeps it longer than the
  // stack slot holds it must call sq_addref, and later sq_release.
  CHECK_IDX(v, idx);
  *po = StackAt(v, idx);
  return SQ_OK;
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->Push(obj); }

void sq_addref(HSQUIRRELVM v, HSQOBJECT* po) {
  (void)v;
  __AddRef(po->_type, po->_unVal);
}

SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po) {
  (void)v;
  if (!ISREFCOUNTED(po->_type)) return SQTrue;
  // The count has to be read before the release, which may free the object together with its
  // count. Values that are not counted return true without any release.
  bool last = po->_unVal.pRefCounted->_uiRef <= 1;
  __Release(po->_type, po->_unVal);
  return last ? SQTrue : SQFalse;
}

SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT* po) {
  (void)v;
  if (!ISREFCOUNTED(po->_type)) return 0;
  return po->_unVal.pRefCounted->_uiRef;
}

SQUnsignedInteger sq_getvmrefcount(HSQUIRRELVM v, const HSQOBJECT* po) {
  (void)v;
  if (!ISREFCOUNTED(po->_type)) return 0;
  return po->_unVal.pRefCounted->_uiRef;
}

// Overwrites the handle without dropping a reference, so a counted object that was added with
// sq_addref has to go through sq_release first.
void sq_resetobject(HSQOBJECT* po) {
  po->_type = OT_NULL;
  po->_unVal.raw = 0;
}

const SQChar* sq_objtostring(const HSQOBJECT* o) {
  return o->_type == OT_STRING ? o->_unVal.pString->_val : nullptr;
}
SQBool sq_objtobool(const HSQOBJECT* o) { return SQ_IsFalse(*o) ? SQFalse : SQTrue; }
// Without a VM there is no way to set an error, so other types, bool included, give 0.
SQInteger sq_objtointeger(const HSQOBJECT* o) {
  if (o->_type == OT_INTEGER) return o->_unVal.nInteger;
  if (o->_type == OT_FLOAT) return (SQInteger)o->_unVal.fFloat;
  return 0;
}
SQFloat sq_objtofloat(const HSQOBJECT* o) {
  if (o->_type == OT_FLOAT) return o->_unVal.fFloat;
  if (o->_type == OT_INTEGER) return (SQFloat)o->_unVal.nInteger;
  return 0;
}
SQUserPointer sq_objtouserpointer(const HSQOBJECT* o) {
  return o->_type == OT_USERPOINTER ? o->_unVal.pUserPointer : nullptr;
}

// ---------- GC ----------
SQInteger sq_collectgarbage(HSQUIRRELVM v) { return _ss(v)->CollectGarbage(); }
// Pushes an array of the objects the collector would free (null if there are none).
SQRESULT sq_resurrectunreachable(HSQUIRRELVM v) {
  std::vector<SQObjectPtr> objs;
  _ss(v)->Collect(&objs);
  if (objs.empty()) {
    sq_pushnull(v);
    return SQ_OK;
  }
  SQArray* a = SQArray::Create(_ss(v), 0);
  SQObjectPtr ap(a);
  for (auto& o : objs) {
    // Outer cells are the VM's internal holders of captured variables and not script values, so
    // they stay out of the array. It can therefore be empty even though objects were found.
    if (o._type != OT_OUTER) a->_values.push_back(o);
  }
  v->Push(ap);
  return SQ_OK;
}

// ---------- serialization (sqserialize.cpp) ----------
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up) {
  return SQ_WriteClosure(v, writef, up);
}
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up) {
  return SQ_ReadClosure(v, readf, up);
}

// ---------- memory ----------
void* sq_malloc(SQUnsignedInteger size) {
  // malloc(0) may return null, which would look like a failure, so at least one byte is requested.
  void* p = malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* sq_realloc(void* p, SQUnsignedInteger, SQUnsignedInteger newsize) {
  // When realloc fails the old block remains valid, so p still belongs to the caller after the
  // exception.
  void* n = realloc(p, newsize ? newsize : 1);
  if (!n) throw std::bad_alloc();
  return n;
}
void sq_free(void* p, SQUnsignedInteger) { free(p); }

// ---------- debug ----------
SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si) {
  // A level past the last frame returns SQ_ERROR without setting a message, so a host can count
  // levels up from 0 until the call fails.
  SQCallInfo* c = FrameAt(v, level);
  if (!c) return SQ_ERROR;
  if (c->_closure._type == OT_CLOSURE) {
    SQFunctionProto* p = _closure(c->_closure)->proto();
    si->funcname = p->_name._type == OT_STRING ? _string(p->_name)->_val : "unknown";
    si->source = p->_sourcename._type == OT_STRING ? _string(p->_sourcename)->_val : "unknown";
    // The line is looked up one instruction back, since _ip has moved past the one being executed.
    // A frame that has not started yet is taken as it stands, because stepping back would leave
    // the instruction array.
    si->line = p->GetLine(c->_ip > p->_instructions.data() ? c->_ip - 1 : c->_ip);
  } else if (c->_closure._type == OT_NATIVECLOSURE) {
    SQNativeClosure* nc = _nativeclosure(c->_closure);
    si->funcname = nc->_name._type == OT_STRING ? _string(nc->_name)->_val : "unknown";
    si->source = "NATIVE";
    // Native functions have no source line; -1 cannot be a real one.
    si->line = -1;
  } else {
    return SQ_ERROR;
  }
  return SQ_OK;
}

// ---------- extensions used by the base library ----------
// State of the generator at idx: 0 suspended, 1 running, 2 dead; -1 if it is none.
SQInteger sq_getgeneratorstate(HSQUIRRELVM v, SQInteger idx) {
  if (!ValidIdx(v, idx)) return -1;
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type != OT_GENERATOR) return -1;
  switch (_generator(o)->_state) {
    case eSuspended: return 0;
    case eRunning: return 1;
    default: return 2;
  }
}

// Pushes the getinfos table of the closure at idx.
SQRESULT sq_getclosureinfos(HSQUIRRELVM v, SQInteger idx) {
  CHECK_IDX(v, idx);
  SQObjectPtr o = StackAt(v, idx);
  SQSharedState* ss = _ss(v);
  SQTable* t = SQTable::Create(ss, 0);
  // tp owns the new table until it is pushed, and on the error path it frees it. The arrays below
  // are held by pointers of their own for the same reason, as storing a value may allocate.
  SQObjectPtr tp(t);
  auto set = [&](const char* k, const SQObjectPtr& val) { t->NewSlot(SQObjectPtr(ss->Str(k)), val); };
  if (o._type == OT_CLOSURE) {
    SQFunctionProto* p = _closure(o)->proto();
    set("native", SQObjectPtr(false));
    set("name", p->_name);
    set("src", p->_sourcename);
    SQArray* params = SQArray::Create(ss, 0);
    SQObjectPtr pp(params);
    for (auto& n : p->_parameters) params->_values.push_back(n);
    set("parameters", pp);
    SQArray* defs = SQArray::Create(ss, 0);
    SQObjectPtr dp(defs);
    for (auto& d : _closure(o)->_defaultparams) defs->_values.push_back(d);
    set("defparams", dp);
    set("varargs", SQObjectPtr((SQInteger)(p->_varparams ? 1 : 0)));
  } else if (o._type == OT_NATIVECLOSURE) {
    SQNativeClosure* nc = _nativeclosure(o);
    set("native", SQObjectPtr(true));
    set("name", nc->_name);
    set("paramscheck", SQObjectPtr(nc->_nparamscheck));
    SQArray* tc = SQArray::Create(ss, 0);
    SQObjectPtr tcp(tc);
    // The masks are returned as plain integers in parameter order, with -1 for a parameter that
    // accepts any type.
    for (SQInteger m : nc->_typecheck) tc->_values.push_back(SQObjectPtr(m));
    set("typecheck", tcp);
  } else {
    return sq_throwerror(v, "the object is not a closure");
  }
  v->Push(tp);
  return SQ_OK;
}

}  // extern "C"

// ---------- the library's own natives (sqlibhelpers.h) ----------
SQRESULT sq_callvalues(HSQUIRRELVM v, SQInteger funcidx, const HSQOBJECT* values, SQInteger n) {
  if (n < 1 || !ValidIdx(v, funcidx)) return sq_throwerror(v, "not enough parameters in the stack");
  v->_error_notified = false;
  SQInteger base = v->_top;
  SQObjectPtr res;
  // the function stays at its index for the whole call
  const SQObjectPtr& fn = StackAt(v, funcidx);
  bool ok;
  if (fn._type == OT_CLOSURE) {
    ok = v->CallValues(_closure(fn), values, n, res);
  } else {
    v->EnsureStack(n + 1);  // the arguments, then the result
    // (above a native's top may lie registers of its caller, dead but holding values)
    for (SQInteger k = 0; k < n; k++) v->_stack[base + k] = values[k];
    v->_top = base + n;
    ok = v->Call(fn, n, base, res, false);
  }
  if (v->_callsstack.empty() && _ss(v)->_nativeexception) {
    std::exception_ptr e = _ss(v)->_nativeexception;
    _ss(v)->_nativeexception = nullptr;
    v->_error_notified = false;
    sq_settop(v, base - v->_stackbase);
    std::rethrow_exception(e);
  }
  if (v->_suspended) return ok ? SQ_OK : SQ_ERROR;  // a suspended thread keeps its frames
  // the callee's frame dropped its values, the arguments included, except for callees
  // that are called through something else (a class, _call)
  v->ClearSlots(base, v->_top);
  v->_top = base;
  if (!ok) return SQ_ERROR;
  v->PushMoved(res);  // (the call had room for its arguments)
  return SQ_OK;
}

bool sq_arrayelement(HSQUIRRELVM v, SQInteger idx, SQInteger pos, HSQOBJECT* out) {
  if (!ValidIdx(v, idx)) return false;
  SQObjectPtr& a = StackAt(v, idx);
  if (a._type != OT_ARRAY || (SQUnsignedInteger)pos >= (SQUnsignedInteger)_array(a)->Size()) return false;
  *out = RealVal(_array(a)->_values[(size_t)pos]);
  return true;
}

void sq_arrayfill(HSQUIRRELVM v, SQInteger idx, SQInteger from, SQInteger to, const HSQOBJECT& value) {
  if (!ValidIdx(v, idx)) return;
  SQObjectPtr& a = StackAt(v, idx);
  if (a._type != OT_ARRAY) return;
  auto& vals = _array(a)->_values;
  SQObjectPtr fill = value;
  for (SQInteger i = from; i < to && (size_t)i < vals.size(); i++) vals[(size_t)i] = fill;
}

void sq_setintrinsic(HSQUIRRELVM v, SQInteger idx, int intrinsic) {
  if (!ValidIdx(v, idx)) return;
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type == OT_NATIVECLOSURE) _nativeclosure(o)->_intrinsic = (SQIntrinsic)intrinsic;
}

void sq_setmathintrinsic(HSQUIRRELVM v, SQInteger idx, double (*f1)(double), double (*f2)(double, double)) {
  if (!ValidIdx(v, idx)) return;
  SQObjectPtr& o = StackAt(v, idx);
  if (o._type != OT_NATIVECLOSURE || (f1 == nullptr) == (f2 == nullptr)) return;
  SQNativeClosure* nc = _nativeclosure(o);
  nc->_intrinsic = f1 ? SQI_MATH_1 : SQI_MATH_2;
  nc->_math1 = f1;
  nc->_math2 = f2;
}
