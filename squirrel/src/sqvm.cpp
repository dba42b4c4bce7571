// The interpreter: call frames, calls into script and native code, generators, threads and
// the dispatch loop.
#include "sqvm.h"
#include <cstdio>
#include <typeinfo>
#include <cstdlib>
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqstate.h"

SQVM::SQVM(SQSharedState* ss) : _budgeted(ss->_budgeted) {
  UpdatePlainCalls();
  Link(ss);
}

SQVM::~SQVM() {
  Finalize();
  delete[] _stack;
}

void SQVM::Release() {
  Unlink();
  delete this;
}

void SQVM::Traverse(GCVisitor& v) {
  for (SQInteger i = 0; i < _top; i++) v.Visit(_stack[i]);
  // Slots above _top can still hold values, and the stack owns a reference to each, so the
  // collector has to see them too.
  for (SQInteger i = _top; i < _stacksize; i++)
    if (_stack[i]._type != OT_NULL) v.Visit(_stack[i]);
  for (size_t i = 0; i < _callsstack.size(); i++) v.Visit(_callsstack[i]._closure);
  v.Visit(_roottable);
  v.Visit(_lasterror);
  v.Visit(_errorhandler);
  v.Visit(_debughook);
}

void SQVM::Finalize() {
  CloseOuters(0);
  for (auto& c : _callsstack) {
    ((SQObjectPtr*)&c._closure)->Null();
    ((SQObjectPtr*)&c._genref)->Null();
  }
  for (SQInteger i = 0; i < _stacksize; i++) _stack[i].Null();
  _top = 0;
  _stackbase = 0;
  ci = nullptr;
  _callsstack.clear();
  _etraps.clear();
  _roottable.Null();
  _lasterror.Null();
  _errorhandler.Null();
  _debughook.Null();
}

// A VM made from a friend shares its root table and error handler; otherwise it gets an empty root
// table of its own. Stacks smaller than 64 slots are raised to 64.
bool SQVM::Init(SQVM* friendvm, SQInteger stacksize) {
  if (stacksize < 64) stacksize = 64;
  _stack = new SQObjectPtr[(size_t)stacksize];
  _stacksize = stacksize;
  _callsstack.reserve(16);
  if (friendvm) {
    _roottable = friendvm->_roottable;
    _errorhandler = friendvm->_errorhandler;
  } else {
    _roottable = SQObjectPtr(SQTable::Create(_ss(this), 0));
  }
  return true;
}

// ---------- stack ----------
void SQVM::GrowStack(SQInteger needed) {
  // Doubles until the request fits: from 64 slots, a need of 200 gives 256.
  SQInteger ns = _stacksize * 2;
  while (ns < needed) ns *= 2;
  SQObjectPtr* nstack = new SQObjectPtr[(size_t)ns];
  for (SQInteger i = 0; i < _stacksize; i++) nstack[i] = std::move(_stack[i]);
  delete[] _stack;
  _stack = nstack;
  _stacksize = ns;
  // The old array is gone, so open outers must be pointed at the new one. References and pointers
  // into _stack taken before a call that can grow it are invalid afterwards; indexes stay good.
  RelocateOuters();
}

void SQVM::EnsureStack(SQInteger n) {
  if (_top + n > _stacksize) GrowStack(_top + n);
}

// ---------- outers ----------
void SQVM::RelocateOuters() {
  for (SQOuter* o = _openouters; o; o = o->_next) o->_valptr = &_stack[o->_idx];
}

// The open list is sorted by descending stack index. With outers open at 9 and 4, asking for 6
// passes 9, stops at 4 and inserts between them. An existing outer is returned as it is, so
// closures capturing the same variable share it.
SQOuter* SQVM::FindOuter(SQInteger stackidx) {
  SQOuter** pp = &_openouters;
  while (*pp && (*pp)->_idx > stackidx) pp = &(*pp)->_next;
  if (*pp && (*pp)->_idx == stackidx) return *pp;
  SQOuter* o = SQOuter::Create(_ss(this), &_stack[stackidx]);
  o->_idx = stackidx;
  o->_next = *pp;
  *pp = o;
  o->_uiRef++;  // owned by the open list until closed
  return o;
}

// Closes the outers at fromidx and above; the descending order lets the loop stop at the first
// lower index. Each outer takes a copy of its variable and points at that copy, so closures keep
// working after the slot is reused.
void SQVM::CloseOuters(SQInteger fromidx) {
  while (_openouters && _openouters->_idx >= fromidx) {
    SQOuter* o = _openouters;
    _openouters = o->_next;
    o->_value = *o->_valptr;
    o->_valptr = &o->_value;
    o->_next = nullptr;
    if (--o->_uiRef == 0) sq_releaseref(o);
  }
}

// A closure can carry its own root table, directly or through a weak reference. If that reference
// no longer leads to a table, the VM's root table is used.
SQObjectPtr& SQVM::RootOf(const SQCallInfo* c) {
  if (c && c->_closure._type == OT_CLOSURE) {
    SQObjectPtr& r = _closure(c->_closure)->_root;
    if (r._type == OT_TABLE) return r;
    if (r._type == OT_WEAKREF && _weakref(r)->_obj._type == OT_TABLE) return *(SQObjectPtr*)&_weakref(r)->_obj;
  }
  return _roottable;
}

// Frames (EnterFrame, LeaveFrame, StartCall) live with the dispatch loop in sqvm_run.cpp.

bool SQVM::CreateGenerator(SQClosure* closure, SQInteger stackbase, SQInteger nargs, SQObjectPtr& out) {
  SQFunctionProto* f = closure->proto();
  (void)nargs;
  SQGenerator* g = SQGenerator::Create(_ss(this), closure);
  out = SQObjectPtr(g);
  g->_stack.resize((size_t)f->_stacksize);
  SQInteger n = f->_nparams + (f->_varparams ? 1 : 0);
  for (SQInteger i = 0; i < n; i++) g->_stack[(size_t)i] = _stack[stackbase + i];
  SQObjectPtr& th = g->_stack[0];
  if (ISREFCOUNTED(th._type)) {
    // The generator holds its 'this' only weakly, so it does not keep that object alive; a value
    // without a reference count is copied instead.
    g->_this_weak = SQObjectPtr(_refcounted(th)->GetWeakRef(th._type));
    th.Null();
  } else {
    g->_this_weak = th;
  }
  g->_ip = f->_instructions.data();
  g->_state = eSuspended;
  return true;
}

bool SQVM::Resume(SQGenerator* g, SQObjectPtr& dest) {
  if (g->_state == eDead) return Raise_Error("resuming dead generator");
  if (g->_state == eRunning) return Raise_Error("resuming active generator");
  // Holds the generator for the whole run, even if the script drops its last other reference
  // meanwhile.
  SQObjectPtr keep(g);
  SQObjectPtr clo = g->_closure;
  (void)clo;
  return Execute(keep, 0, _top, dest, true, ET_RESUME_GENERATOR);
}

// Moves n values from a frame into a generator's emptied saved frame: the destination holds
// no references, so none is released.
static void SaveFrame(SQObjectPtr* dst, SQObjectPtr* src, SQInteger n) {
  for (SQInteger i = 0; i < n; i++) {
    dst[i]._type = src[i]._type;
    dst[i]._unVal = src[i]._unVal;
    src[i]._type = OT_NULL;
    src[i]._unVal.raw = 0;
  }
}

bool SQVM::Yield(SQGenerator* g, const SQObjectPtr& val) {
  (void)val;
  SQFunctionProto* f = _closure(ci->_closure)->proto();
  SQInteger size = f->_stacksize;
  // memory first: once values move into the generator, nothing may fail (the saved frame
  // keeps its size while the generator runs, its slots emptied)
  if (g->_stack.size() != (size_t)size) g->_stack.resize((size_t)size);
  g->_etraps.reserve((size_t)ci->_ntraps);
  SaveFrame(g->_stack.data(), _stack + _stackbase, size);
  g->_stack[0].Null();
  // the frame's traps travel with the generator
  SQInteger depth = (SQInteger)_callsstack.size();
  g->_etraps.clear();
  size_t first = _etraps.size();
  while (first > 0 && _etraps[first - 1]._ci == depth) first--;
  for (size_t i = first; i < _etraps.size(); i++) {
    SQExceptionTrap t;
    t._stackbase = _etraps[i]._stackbase - _stackbase;
    t._stacksize = 0;
    t._ip = _etraps[i]._ip;
    t._extarget = _etraps[i]._target;
    g->_etraps.push_back(t);
  }
  _etraps.resize(first);
  // open outers into the frame now point into the saved frame
  SQOuter** pp = &_openouters;
  SQOuter* moved = nullptr;
  SQOuter** tail = &moved;
  while (*pp) {
    SQOuter* o = *pp;
    if (o->_idx >= _stackbase && o->_idx < _stackbase + size) {
      *pp = o->_next;
      o->_idx -= _stackbase;
      o->_valptr = &g->_stack[(size_t)o->_idx];
      o->_next = nullptr;
      *tail = o;
      tail = &o->_next;
    } else {
      pp = &o->_next;
    }
  }
  g->_openouters = moved;
  g->_ip = ci->_ip;
  g->_state = eSuspended;
  return true;
}

// The handler's own errors are dropped, running out of memory included: the error being
// handled stays the last error. It runs with some headroom past the limits of call depth and
// native nesting, which the error may have reached.
void SQVM::CallErrorHandler(const SQObjectPtr& e) {
  if (_errorhandler._type != OT_CLOSURE && _errorhandler._type != OT_NATIVECLOSURE) return;
  SQObjectPtr h = _errorhandler;
  SQObjectPtr err = e;
  SQInteger top = _top;
  struct InHandler {  // also when the handler runs out of memory
    SQVM* v;
    bool was;
    explicit InHandler(SQVM* vm) : v(vm), was(vm->_inerrorhandler) { v->_inerrorhandler = true; }
    ~InHandler() {
      v->_inerrorhandler = was;
      // the headroom's frames are gone again, and so is their room
      if (!was) v->_callsstack.limit(SQ_MAX_CALL_DEPTH);
    }
  } inhandler(this);
  _nsuppress++;
  try {
    Push(_roottable);
    Push(err);
    SQObjectPtr r;
    Call(h, 2, top, r, false);
  } catch (const std::bad_alloc&) {
  }
  _nsuppress--;
  while (_top > top) Pop();
  _lasterror = err;
}

// Unwinds the script (no catch block runs) so that the outermost sq_call can rethrow.
static void PendNativeException(SQVM* v) {
  _ss(v)->_nativeexception = std::current_exception();
  v->Raise_ErrorObj(_ss(v)->_nativeexceptiontext);
}

bool SQVM::CallNative(SQNativeClosure* nclosure, SQInteger nargs, SQInteger newbase, SQObjectPtr& retval, bool& suspend) {
  suspend = false;
  SQInteger nparamscheck = nclosure->_nparamscheck;
  if ((nparamscheck > 0 && nparamscheck != nargs) || (nparamscheck < 0 && nargs < -nparamscheck)) {
    return Raise_Error("wrong number of parameters");
  }
  const std::vector<SQInteger>& tc = nclosure->_typecheck;
  if (!tc.empty()) {
    SQInteger n = nargs < (SQInteger)tc.size() ? nargs : (SQInteger)tc.size();
    for (SQInteger i = 0; i < n; i++) {
      SQInteger t = _RAW_TYPE(_stack[newbase + i]._type);
      if (tc[(size_t)i] != -1 && !(tc[(size_t)i] & t)) return Raise_ParamTypeError(i, tc[(size_t)i], _stack[newbase + i]._type);
    }
  }
  SQInteger nouters = (SQInteger)nclosure->_outervalues.size();
  SQInteger prevtop = _top;
  SQInteger newtop = newbase + nargs + nouters;
  if (newtop + 64 > _stacksize) GrowStack(newtop + 64);
  ReserveFrame();  // the frames stop growing at the depth limit
  if (_callsstack.size() >= _callsstack.capacity()) return Raise_Error("stack overflow");
  // arguments above the caller's top would be cleared by the frame: keep the caller's top
  ci = &_callsstack.push_unchecked();
  ci->_ip = nullptr;
  ci->_closure._type = OT_NATIVECLOSURE;
  ci->_closure._unVal.raw = 0;
  ci->_closure._unVal.pNativeClosure = nclosure;
  nclosure->_uiRef++;  // owned by the frame
  ci->_genref._type = OT_NULL;
  ci->_genref._unVal.raw = 0;
  ci->_literals = ci->_outers = nullptr;
  ci->_stackbase = newbase;
  ci->_prevtop = prevtop;
  ci->_target = -1;
  ci->_ntraps = 0;
  ci->_root = false;
  ci->_native = true;
  _stackbase = newbase;
  _top = newbase + nargs;
  for (SQInteger i = 0; i < nouters; i++) _stack[_top++] = nclosure->_outervalues[(size_t)i];
  if (nclosure->_env._type == OT_WEAKREF) _stack[newbase] = *(SQObjectPtr*)&_weakref(nclosure->_env)->_obj;
  SQInteger ret;
  try {
    ret = nclosure->_function(this);
  } catch (const std::bad_alloc& e) {
    // The library's own allocations failing is a script error; a type of the embedding
    // program's (derived from bad_alloc) is its own failure and goes back to it.
    if (typeid(e) == typeid(std::bad_alloc)) Raise_OutOfMemory();
    else PendNativeException(this);
    ret = SQ_ERROR;
  } catch (...) {
    PendNativeException(this);
    ret = SQ_ERROR;
  }
  bool ok = true;
  if (ret == SQ_SUSPEND_FLAG) {
    suspend = true;
    if (_top - _stackbase >= 2) retval = std::move(_stack[_top - 1]);
    else retval.Null();
  } else if (ret < 0) {
    ok = false;
  } else if (ret > 0) {
    retval = std::move(_stack[_top - 1]);  // the frame's slots are dropped below anyway
  } else {
    retval.Null();
  }
  // pop the native frame; values it pushed are dropped
  SQObject cl = ci->_closure;
  SQInteger ntop = _top;
  _callsstack.pop_back();
  ci = _callsstack.empty() ? nullptr : &_callsstack.back();
  _stackbase = ci ? ci->_stackbase : 0;
  SQInteger end = ntop > newbase + nargs + nouters ? ntop : newbase + nargs + nouters;
  ClearSlots(newbase, end);
  _top = prevtop;
  __Release(cl._type, cl._unVal);
  return ok;
}

bool SQVM::Call(const SQObjectPtr& closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres, bool raiseerror) {
  switch (closure._type) {
    case OT_CLOSURE:
      return CallScript(_closure(closure), nparams, stackbase, outres, raiseerror);
    case OT_NATIVECLOSURE: {
      bool suspend = false;
      if (AtLimit(_nnativecalls + 1, SQ_MAX_NATIVE_NESTING + 1)) return Raise_Error("Native stack overflow");
      _nnativecalls++;
      bool ok;
      try {
        ok = CallNative(_nativeclosure(closure), nparams, stackbase, outres, suspend);
      } catch (const std::bad_alloc&) {  // no room for its frame
        ok = Raise_OutOfMemory();
      }
      _nnativecalls--;
      if (ok && suspend) return Raise_Error("cannot suspend through native calls/metamethods");
      if (!ok && raiseerror && !_error_notified && !_ss(this)->_nativeexception) {
        _error_notified = true;
        CallErrorHandler(_lasterror);
      }
      return ok;
    }
    case OT_CLASS: {
      SQObjectPtr inst(_class(closure)->CreateInstance());
      SQClass* c = _class(closure);
      if (c->_constructoridx >= 0) {
        SQObjectPtr ctor = c->_methods[(size_t)c->_constructoridx].val;
        _stack[stackbase] = inst;
        SQObjectPtr r;
        if (!Call(ctor, nparams, stackbase, r, raiseerror)) return false;
      }
      outres = inst;
      return true;
    }
    default: {
      if (closure._type == OT_TABLE || closure._type == OT_INSTANCE || closure._type == OT_USERDATA) {
        SQObjectPtr mm;
        bool has = false;
        if (closure._type == OT_INSTANCE) { mm = _instance(closure)->_class->_metamethods[MT_CALL]; has = !mm.IsNull(); }
        else if (closure._type == OT_TABLE && _table(closure)->_delegate) has = _table(closure)->_delegate->Get(_ss(this)->_metamethodnames[MT_CALL], mm);
        if (has) {
          // _call(self, originalthis, args...)
          EnsureStack(nparams + 2);
          SQInteger base = _top;
          Push(closure);
          for (SQInteger i = 0; i < nparams; i++) Push(_stack[stackbase + i]);
          bool ok = Call(mm, nparams + 1, base, outres, raiseerror);
          while (_top > base) Pop();
          return ok;
        }
      }
      return Raise_Error("attempt to call '%s'", GetTypeName(closure._type));
    }
  }
}

// Expects the nparams arguments on top of the stack and pops them whether or not the call
// succeeds.
bool SQVM::CallMetaMethod(const SQObjectPtr& closure, SQInteger nparams, SQObjectPtr& outres) {
  // errors inside metamethods are reported where they end up uncaught
  bool ok = Call(closure, nparams, _top - nparams, outres, false);
  Pop(nparams);
  return ok;
}

bool SQVM::CallMeta1(const SQObjectPtr& mm, const SQObjectPtr& self, SQObjectPtr& outres) {
  // The copy keeps the metamethod alive even if the call changes the slot that mm refers to.
  SQObjectPtr m = mm;
  Push(self);
  return CallMetaMethod(m, 1, outres);
}
bool SQVM::CallMeta2(const SQObjectPtr& mm, const SQObjectPtr& self, const SQObject& a, SQObjectPtr& outres) {
  SQObjectPtr m = mm;
  Push(self);
  Push(a);
  return CallMetaMethod(m, 2, outres);
}
bool SQVM::CallMeta3(const SQObjectPtr& mm, const SQObjectPtr& self, const SQObject& a, const SQObject& b,
                     SQObjectPtr& outres) {
  SQObjectPtr m = mm;
  Push(self);
  Push(a);
  Push(b);
  return CallMetaMethod(m, 3, outres);
}

// ---------- the loop ----------
#define STK(n) (_stack[_stackbase + (n)])
#define ARG0 (i._arg0)
#define ARG1 (i._arg1)
#define ARG2 (i._arg2)
#define ARG3 (i._arg3)

// Pushes the frame of a suspended generator at base; its result goes to the caller's target.
bool SQVM::PushGeneratorFrame(SQGenerator* g, SQInteger base, SQInteger target) {
  SQObjectPtr clo = g->_closure;
  SQFunctionProto* f = _closure(clo)->proto();
  SQInteger size = (SQInteger)g->_stack.size();
  _etraps.reserve(_etraps.size() + g->_etraps.size());  // before anything moves
  if (!EnterFrame(base, base + f->_stacksize, false)) return false;
  // (above a native's top may lie registers of its caller: their values are released)
  for (SQInteger i = 0; i < size; i++) _stack[base + i] = std::move(g->_stack[(size_t)i]);
  if (g->_this_weak._type == OT_WEAKREF) _stack[base] = *(SQObjectPtr*)&_weakref(g->_this_weak)->_obj;
  else _stack[base] = g->_this_weak;
  *(SQObjectPtr*)&ci->_closure = clo;
  ci->_ip = g->_ip;
  ci->_literals = f->_literals.data();
  ci->_outers = _closure(clo)->_outervalues.data();
  ci->_target = target;
  *(SQObjectPtr*)&ci->_genref = SQObjectPtr(g);
  SQInteger depth = (SQInteger)_callsstack.size();
  for (auto& t : g->_etraps) {
    SQVMTrap vt;
    vt._ci = depth;
    vt._stackbase = base + t._stackbase;
    vt._ip = t._ip;
    vt._target = t._extarget;
    _etraps.push_back(vt);
    ci->_ntraps++;
  }
  g->_etraps.clear();
  if (g->_openouters) {
    SQOuter* last = g->_openouters;
    for (SQOuter* o = g->_openouters; o; o = o->_next) {
      o->_idx += base;
      o->_valptr = &_stack[o->_idx];
      last = o;
    }
    last->_next = _openouters;
    _openouters = g->_openouters;
    g->_openouters = nullptr;
  }
  g->_state = eRunning;  // the saved frame keeps its (now empty) slots for the next yield
  return true;
}

bool SQVM::CallDebugHook(SQInteger type, SQInteger line) {
  if (_inhook || !ci || ci->_closure._type != OT_CLOSURE) return true;
  SQFunctionProto* f = _closure(ci->_closure)->proto();
  const SQChar* src = f->_sourcename._type == OT_STRING ? _string(f->_sourcename)->_val : nullptr;
  const SQChar* fname = f->_name._type == OT_STRING ? _string(f->_name)->_val : nullptr;
  struct InHook {  // also when the hook runs out of memory
    bool& flag;
    explicit InHook(bool& f) : flag(f) { flag = true; }
    ~InHook() { flag = false; }
  } inhook(_inhook);
  bool ok = true;
  if (_nativedebughook) {
    _hookthrew = false;
    _nativedebughook(this, type, src, line, fname);
    ok = !_hookthrew;
    _hookthrew = false;
  } else {
    // hook(event, source, line, function name) with the root table as 'this'
    SQObjectPtr hook = _debughook, res;
    SQInteger top = _top;
    SQObjectPtr srcname = src ? SQObjectPtr(_ss(this)->Str(src)) : SQObjectPtr();
    SQObjectPtr funcname = fname ? SQObjectPtr(_ss(this)->Str(fname)) : SQObjectPtr();
    EnsureStack(5);  // allocations before the pushes: a failure leaves the stack as it was
    Push(_roottable);
    Push(SQObjectPtr(type));
    Push(srcname);
    Push(SQObjectPtr(line));
    Push(funcname);
    ok = Call(hook, 5, top, res, false);
    while (_top > top) Pop();
  }
  return ok;
}

namespace {
// Counts an Execute invocation (the native nesting limit) and, for calls made without
// raising errors, the suppression of the error handler.
struct NestGuard {
  SQVM* v;
  bool suppress;
  NestGuard(SQVM* vm, bool s) : v(vm), suppress(s) {
    v->_nnativecalls++;
    if (suppress) v->_nsuppress++;
  }
  ~NestGuard() {
    v->_nnativecalls--;
    if (suppress) v->_nsuppress--;
  }
};
}  // namespace

bool SQVM::CallScript(SQClosure* c, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres, bool raiseerror) {
  if (AtLimit(_nnativecalls + 1, SQ_MAX_NATIVE_NESTING + 1)) return Raise_Error("Native stack overflow");
  NestGuard guard(this, !raiseerror);
  if (!EnterPlainFrame(c, nargs, stackbase)) {
    bool started;
    try {
      started = StartCall(c, -1, nargs, stackbase, false);
    } catch (const std::bad_alloc&) {
      started = Raise_OutOfMemory();
    }
    if (!started) {
      if (raiseerror && !_error_notified) {
        _error_notified = true;
        CallErrorHandler(_lasterror);
      }
      return false;
    }
    if (c->proto()->_bgenerator) {
      outres = std::move(_genresult);
      _genresult.Null();
      return true;
    }
  }
  ci->_root = true;
  _pendingcallhook = _hooked;
  return Run(outres, raiseerror);
}

bool SQVM::Execute(const SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
                   bool raiseerror, SQExecType et) {
  if (et == ET_CALL) return CallScript(_closure(closure), nargs, stackbase, outres, raiseerror);
  if (AtLimit(_nnativecalls + 1, SQ_MAX_NATIVE_NESTING + 1)) return Raise_Error("Native stack overflow");
  NestGuard guard(this, !raiseerror);
  if (et == ET_RESUME_GENERATOR) {
    bool resumed;
    try {
      resumed = PushGeneratorFrame(_generator(closure), stackbase, -1);
    } catch (const std::bad_alloc&) {
      resumed = Raise_OutOfMemory();
    }
    if (!resumed) return false;
    ci->_root = true;
  }
  return Run(outres, raiseerror);
}

bool SQVM::ChargeStep() {
  SQSharedState* ss = _ss(this);
  if (Interrupted()) return Raise_Error("Interrupted");
  if (!_budgeted) return true;
  if (ss->_stepsleft > 0) {
    ss->_stepsleft--;
    return true;
  }
  Raise_Error("step budget exhausted");
  return false;
}

bool SQVM::HandleError(bool raiseerror) {
  bool nativeexception = bool(_ss(this)->_nativeexception);
  bool stepErrorNotified = false;  // the handler has seen the error a failed step raised
  if (!_error_notified && !nativeexception) {
    // the handler sees errors that leave this invocation uncaught
    bool caught = false;
    for (size_t k = _callsstack.size(); k-- > 0;) {
      if (_callsstack[k]._ntraps > 0) { caught = true; break; }
      if (_callsstack[k]._root) break;
    }
    // a try cannot catch it any more: the error becomes the one that says why, and the
    // handler sees that while the frames are still there
    bool stepFailed = false;
    if (caught && !TrapsCatch()) {
      ChargeStep();
      caught = false;
      stepFailed = true;
    }
    if ((!caught && raiseerror) || _ss(this)->_notifyallexceptions) {
      _error_notified = true;
      stepErrorNotified = stepFailed;
      CallErrorHandler(_lasterror);
    }
  }
  // a native error handler may have thrown an exception of the embedding program
  nativeexception = bool(_ss(this)->_nativeexception);
  for (;;) {
    // a caught error costs a step: a trap may lead back to code already run
    // (once the budget is spent, a try that would catch turns the error into the budget's)
    if (ci->_ntraps > 0 && !nativeexception) {
      if (Step()) {
        SQVMTrap t = _etraps.back();
        _etraps.pop_back();
        ci->_ntraps--;
        CloseOuters(_stackbase + t._target);
        ci->_ip = t._ip;
        STK(t._target) = _lasterror;
        _error_notified = false;
        return true;
      }
      // The interrupt came after the check above (from another thread, or from a handler
      // told of the caught error): nothing catches the step's error now, and the handler
      // sees it, once, while the frames are still there.
      if (!stepErrorNotified && (raiseerror || _ss(this)->_notifyallexceptions)) {
        stepErrorNotified = true;
        _error_notified = true;
        CallErrorHandler(_lasterror);
        nativeexception = bool(_ss(this)->_nativeexception);
      }
    }
    if (SQGenerator* g = ci->Generator()) g->Kill();
    CloseOuters(_stackbase);
    bool root = ci->_root;
    LeaveFrame();
    if (root) return false;
  }
}

