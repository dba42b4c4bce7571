// The interpreter: call frames, calls into script and native code, generators, threads and
// the dispatch loop.
#include "sqvm.h"
#include <cstdio>
#include <cstdlib>
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqstate.h"

SQVM::SQVM(SQSharedState* ss) { Link(ss); }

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
    SQObjectPtr* p = (SQObjectPtr*)&c._closure;
    p->Null();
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
  SQInteger ns = _stacksize * 2;
  while (ns < needed) ns *= 2;
  SQObjectPtr* nstack = new SQObjectPtr[(size_t)ns];
  for (SQInteger i = 0; i < _stacksize; i++) nstack[i] = std::move(_stack[i]);
  delete[] _stack;
  _stack = nstack;
  _stacksize = ns;
  RelocateOuters();
}

void SQVM::EnsureStack(SQInteger n) {
  if (_top + n > _stacksize) GrowStack(_top + n);
}

// ---------- outers ----------
void SQVM::RelocateOuters() {
  for (SQOuter* o = _openouters; o; o = o->_next) o->_valptr = &_stack[o->_idx];
}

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

SQObjectPtr& SQVM::RootOf(const SQCallInfo* c) {
  if (c && c->_closure._type == OT_CLOSURE) {
    SQObjectPtr& r = _closure(c->_closure)->_root;
    if (r._type == OT_TABLE) return r;
    if (r._type == OT_WEAKREF && _weakref(r)->_obj._type == OT_TABLE) return *(SQObjectPtr*)&_weakref(r)->_obj;
  }
  return _roottable;
}

// ---------- frames ----------
bool SQVM::EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall) {
  if (!tailcall) {
    if (_callsstack.size() >= (size_t)SQ_MAX_CALL_DEPTH) return Raise_Error("stack overflow");
    SQInteger prevtop = _top;
    _callsstack.emplace_back();
    ci = &_callsstack.back();
    ci->_prevtop = prevtop;
  }
  ci->_stackbase = newbase;
  ci->_ntraps = 0;
  ci->_generator = nullptr;
  ci->_root = false;
  ci->_native = false;
  ci->_target = -1;
  _stackbase = newbase;
  if (newtop + 8 > _stacksize) GrowStack(newtop + 8);
  _top = newtop;
  return true;
}

void SQVM::LeaveFrame() {
  SQInteger prevtop = ci->_prevtop;
  SQInteger oldtop = _top;
  SQInteger from = ci->_stackbase < prevtop ? ci->_stackbase : prevtop;
  SQObjectPtr* cl = (SQObjectPtr*)&ci->_closure;
  cl->Null();
  _callsstack.pop_back();
  ci = _callsstack.empty() ? nullptr : &_callsstack.back();
  _stackbase = ci ? ci->_stackbase : 0;
  // drop the dead frame's values (arguments included) so objects die at once
  for (SQInteger i = from; i < oldtop; i++) _stack[i].Null();
  _top = prevtop;
}

// Sets up a script call; the arguments are at stackbase (this first). target is the
// caller's register for the result.
bool SQVM::StartCall(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall) {
  SQFunctionProto* f = closure->proto();
  SQInteger paramssize = f->_nparams;
  SQInteger newtop = stackbase + f->_stacksize;
  if (newtop + 8 > _stacksize) GrowStack(newtop + 8);
  if (paramssize != nargs) {
    SQInteger ndef = (SQInteger)closure->_defaultparams.size();
    SQInteger diff = paramssize - nargs;
    if (diff > 0 && diff <= ndef) {
      for (SQInteger n = ndef - diff; n < ndef; n++) _stack[stackbase + nargs++] = closure->_defaultparams[(size_t)n];
    } else if (f->_varparams && nargs > paramssize) {
      // collected below
    } else if (!(f->_varparams && nargs == paramssize)) {
      return Raise_Error("wrong number of parameters");
    }
  }
  if (f->_varparams) {
    SQInteger nvargs = nargs - paramssize;
    SQArray* arr = SQArray::Create(_ss(this), nvargs);
    for (SQInteger n = 0; n < nvargs; n++) {
      arr->_values[(size_t)n] = std::move(_stack[stackbase + paramssize + n]);
    }
    _stack[stackbase + paramssize] = SQObjectPtr(arr);
  }
  if (closure->_env._type == OT_WEAKREF) {
    _stack[stackbase] = *(SQObjectPtr*)&_weakref(closure->_env)->_obj;
  }
  if (f->_bgenerator) {
    SQObjectPtr gen;
    if (!CreateGenerator(closure, stackbase, nargs, gen)) return false;
    // the caller's frame receives the generator
    if (tailcall) {
      // unreachable: generators are never tail called
    }
    if (target >= 0) _stack[_stackbase + target] = gen;
    else _genresult = gen;
    return true;
  }
  SQObjectPtr clo(closure);
  if (!EnterFrame(stackbase, newtop, tailcall)) return false;
  *(SQObjectPtr*)&ci->_closure = clo;
  ci->_target = target;
  ci->_ip = f->_instructions.data();
  return true;
}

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
  SQObjectPtr keep(g);
  SQObjectPtr clo = g->_closure;
  (void)clo;
  return Execute(keep, 0, _top, dest, true, ET_RESUME_GENERATOR);
}

bool SQVM::Yield(SQGenerator* g, const SQObjectPtr& val) {
  (void)val;
  SQFunctionProto* f = _closure(ci->_closure)->proto();
  SQInteger size = f->_stacksize;
  g->_stack.resize((size_t)size);
  for (SQInteger i = 0; i < size; i++) g->_stack[(size_t)i] = std::move(_stack[_stackbase + i]);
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

void SQVM::CallErrorHandler(const SQObjectPtr& e) {
  if (_errorhandler._type != OT_CLOSURE && _errorhandler._type != OT_NATIVECLOSURE) return;
  SQObjectPtr h = _errorhandler;
  SQObjectPtr err = e;
  Push(_roottable);
  Push(err);
  SQObjectPtr r;
  _nsuppress++;
  Call(h, 2, _top - 2, r, false);
  _nsuppress--;
  Pop(2);
  _lasterror = err;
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
  if (_callsstack.size() >= (size_t)SQ_MAX_CALL_DEPTH) return Raise_Error("stack overflow");
  SQInteger nouters = (SQInteger)nclosure->_outervalues.size();
  SQInteger prevtop = _top;
  SQInteger newtop = newbase + nargs + nouters;
  if (newtop + 64 > _stacksize) GrowStack(newtop + 64);
  // arguments above the caller's top would be cleared by the frame: keep the caller's top
  _callsstack.emplace_back();
  ci = &_callsstack.back();
  ci->_prevtop = prevtop;
  ci->_stackbase = newbase;
  ci->_native = true;
  ci->_target = -1;
  *(SQObjectPtr*)&ci->_closure = SQObjectPtr(nclosure);
  _stackbase = newbase;
  _top = newbase + nargs;
  for (SQInteger i = 0; i < nouters; i++) _stack[_top++] = nclosure->_outervalues[(size_t)i];
  if (nclosure->_env._type == OT_WEAKREF) _stack[newbase] = *(SQObjectPtr*)&_weakref(nclosure->_env)->_obj;
  SQInteger ret = nclosure->_function(this);
  bool ok = true;
  if (ret == SQ_SUSPEND_FLAG) {
    suspend = true;
    if (_top - _stackbase >= 2) retval = _stack[_top - 1];
    else retval.Null();
  } else if (ret < 0) {
    ok = false;
  } else if (ret > 0) {
    retval = _stack[_top - 1];
  } else {
    retval.Null();
  }
  // pop the native frame; values it pushed are dropped
  SQObjectPtr* cl = (SQObjectPtr*)&ci->_closure;
  cl->Null();
  SQInteger ntop = _top;
  _callsstack.pop_back();
  ci = _callsstack.empty() ? nullptr : &_callsstack.back();
  _stackbase = ci ? ci->_stackbase : 0;
  for (SQInteger i = newbase; i < ntop; i++) _stack[i].Null();
  _top = prevtop;
  return ok;
}

bool SQVM::Call(const SQObjectPtr& closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres, bool raiseerror) {
  switch (closure._type) {
    case OT_CLOSURE:
      return Execute(closure, nparams, stackbase, outres, raiseerror);
    case OT_NATIVECLOSURE: {
      bool suspend;
      if (_nnativecalls + 1 > SQ_MAX_NATIVE_NESTING) return Raise_Error("Native stack overflow");
      _nnativecalls++;
      bool ok = CallNative(_nativeclosure(closure), nparams, stackbase, outres, suspend);
      _nnativecalls--;
      if (ok && suspend) return Raise_Error("cannot suspend through native calls");
      if (!ok && raiseerror && _nsuppress == 0 && _etraps.empty() && !_error_notified) {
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

bool SQVM::CallMetaMethod(const SQObjectPtr& closure, SQInteger nparams, SQObjectPtr& outres) {
  _nsuppress++;
  bool ok = Call(closure, nparams, _top - nparams, outres, true);
  _nsuppress--;
  Pop(nparams);
  return ok;
}

bool SQVM::CallMeta1(const SQObjectPtr& mm, const SQObjectPtr& self, SQObjectPtr& outres) {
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

bool SQVM::Execute(const SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
                   bool raiseerror, SQExecType et) {
  if (_nnativecalls + 1 > SQ_MAX_NATIVE_NESTING) return Raise_Error("Native stack overflow");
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
  } guard(this, !raiseerror);

  switch (et) {
    case ET_CALL: {
      SQClosure* c = _closure(closure);
      if (!StartCall(c, -1, nargs, stackbase, false)) {
        if (raiseerror && !_error_notified && _etraps.empty() && _nsuppress == 0) {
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
      ci->_root = true;
      break;
    }
    case ET_RESUME_GENERATOR: {
      SQGenerator* g = _generator(closure);
      SQObjectPtr clo = g->_closure;
      SQFunctionProto* f = _closure(clo)->proto();
      SQInteger base = stackbase;
      SQInteger size = (SQInteger)g->_stack.size();
      if (!EnterFrame(base, base + f->_stacksize, false)) return false;
      for (SQInteger i = 0; i < size; i++) _stack[base + i] = std::move(g->_stack[(size_t)i]);
      if (g->_this_weak._type == OT_WEAKREF) _stack[base] = *(SQObjectPtr*)&_weakref(g->_this_weak)->_obj;
      else _stack[base] = g->_this_weak;
      *(SQObjectPtr*)&ci->_closure = clo;
      ci->_ip = g->_ip;
      ci->_generator = g;
      ci->_root = true;
      ci->_target = -1;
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
      g->_stack.clear();
      g->_state = eRunning;
      break;
    }
    case ET_RESUME_VM:
      break;
  }
  return Run(outres, raiseerror);
}

bool SQVM::HandleError(bool raiseerror) {
  if (!_error_notified) {
    if ((_etraps.empty() && _nsuppress == 0 && raiseerror) || _ss(this)->_notifyallexceptions) {
      _error_notified = true;
      CallErrorHandler(_lasterror);
    }
  }
  for (;;) {
    if (ci->_ntraps > 0) {
      SQVMTrap t = _etraps.back();
      _etraps.pop_back();
      ci->_ntraps--;
      CloseOuters(_stackbase + t._target);
      ci->_ip = t._ip;
      STK(t._target) = _lasterror;
      _error_notified = false;
      return true;
    }
    if (ci->_generator) ci->_generator->Kill();
    CloseOuters(_stackbase);
    bool root = ci->_root;
    LeaveFrame();
    if (root) return false;
  }
}

#define LITERALS (_closure(ci->_closure)->proto()->_literals)

bool SQVM::Run(SQObjectPtr& outres, bool raiseerror) {
  for (;;) {
    const SQInstruction& i = *ci->_ip++;
    switch ((SQOpcode)i.op) {
      case OP_LOAD: STK(ARG0) = LITERALS[(size_t)ARG1]; continue;
      case OP_LOADINT: STK(ARG0).SetInt(ARG1); continue;
      case OP_LOADFLOAT: {
        SQFloat f;
        int32_t bits = ARG1;
        memcpy(&f, &bits, 4);
        STK(ARG0).SetFloat(f);
        continue;
      }
      case OP_LOADNULLS:
        for (int32_t n = 0; n < ARG1; n++) STK(ARG0 + n).Null();
        continue;
      case OP_LOADBOOL: STK(ARG0).SetBool(ARG1 != 0); continue;
      case OP_LOADROOT: STK(ARG0) = RootOf(ci); continue;
      case OP_MOVE: STK(ARG0) = STK(ARG1); continue;
      case OP_GETOUTER: {
        SQOuter* o = _outer(_closure(ci->_closure)->_outervalues[(size_t)ARG1]);
        STK(ARG0) = *o->_valptr;
        continue;
      }
      case OP_SETOUTER: {
        SQOuter* o = _outer(_closure(ci->_closure)->_outervalues[(size_t)ARG1]);
        *o->_valptr = STK(ARG2);
        if (ARG0 != SQ_NOTARGET) STK(ARG0) = STK(ARG2);
        continue;
      }
      case OP_GETK: {
        const SQObjectPtr& key = LITERALS[(size_t)ARG1];
        SQObjectPtr& self = STK(ARG2);
        if (self._type == OT_TABLE) {
          SQTable::Node* n = _table(self)->GetNode(key);
          if (n) { STK(ARG0) = n->val; continue; }
        } else if (self._type == OT_INSTANCE) {
          SQInstance* inst = _instance(self);
          SQTable::Node* n = inst->_class->_members->GetNode(key);
          if (n) {
            if (MemberIsField(n->val)) STK(ARG0) = inst->_values[(size_t)MemberIdx(n->val)];
            else STK(ARG0) = inst->_class->_methods[(size_t)MemberIdx(n->val)].val;
            continue;
          }
        }
        SQObjectPtr s = self, k = key, tmp;
        _lasterror.Null();
        if (!Get(s, k, tmp, false, false)) {
          if (!_metaerror) Raise_IdxError(k);
          _metaerror = false;
          goto exception;
        }
        STK(ARG0) = std::move(tmp);
        continue;
      }
      case OP_GET: {
        SQObjectPtr& self = STK(ARG2);
        SQObjectPtr& key = STK(ARG1);
        if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
          SQInteger idx = _integer(key);
          if (idx >= 0 && idx < _array(self)->Size()) { STK(ARG0) = _array(self)->_values[(size_t)idx]; continue; }
        } else if (self._type == OT_TABLE) {
          SQTable::Node* n = _table(self)->GetNode(key);
          if (n) { STK(ARG0) = n->val; continue; }
        }
        SQObjectPtr s = self, k = key, tmp;
        _lasterror.Null();
        if (!Get(s, k, tmp, false, false)) {
          if (!_metaerror) Raise_IdxError(k);
          _metaerror = false;
          goto exception;
        }
        STK(ARG0) = std::move(tmp);
        continue;
      }
      case OP_SETK: {
        const SQObjectPtr& key = LITERALS[(size_t)ARG1];
        SQObjectPtr& self = STK(ARG2);
        if (self._type == OT_TABLE) {
          SQTable::Node* n = _table(self)->GetNode(key);
          if (n) {
            n->val = STK(ARG3);
            if (ARG0 != SQ_NOTARGET) STK(ARG0) = STK(ARG3);
            continue;
          }
        } else if (self._type == OT_INSTANCE) {
          if (_instance(self)->Set(key, STK(ARG3))) {
            if (ARG0 != SQ_NOTARGET) STK(ARG0) = STK(ARG3);
            continue;
          }
        }
        SQObjectPtr s = self, k = key, v = STK(ARG3);
        if (!Set(s, k, v, false)) goto exception;
        if (ARG0 != SQ_NOTARGET) STK(ARG0) = v;
        continue;
      }
      case OP_SET: {
        SQObjectPtr& self = STK(ARG1);
        SQObjectPtr& key = STK(ARG2);
        if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
          SQInteger idx = _integer(key);
          if (idx >= 0 && idx < _array(self)->Size()) {
            _array(self)->_values[(size_t)idx] = STK(ARG3);
            if (ARG0 != SQ_NOTARGET) STK(ARG0) = STK(ARG3);
            continue;
          }
        } else if (self._type == OT_TABLE) {
          SQTable::Node* n = _table(self)->GetNode(key);
          if (n) {
            n->val = STK(ARG3);
            if (ARG0 != SQ_NOTARGET) STK(ARG0) = STK(ARG3);
            continue;
          }
        }
        SQObjectPtr s = self, k = key, v = STK(ARG3);
        if (!Set(s, k, v, false)) goto exception;
        if (ARG0 != SQ_NOTARGET) STK(ARG0) = v;
        continue;
      }
      case OP_NAMEGET: {
        const SQObjectPtr& key = LITERALS[(size_t)ARG1];
        SQObjectPtr& self = STK(0);
        if (self._type == OT_TABLE) {
          SQTable::Node* n = _table(self)->GetNode(key);
          if (n) { STK(ARG0) = n->val; continue; }
        }
        SQObjectPtr s = self, k = key, tmp;
        _lasterror.Null();
        if (Get(s, k, tmp, false, false)) { STK(ARG0) = std::move(tmp); continue; }
        if (_metaerror) { _metaerror = false; goto exception; }
        SQObjectPtr root = RootOf(ci);
        if (Get(root, k, tmp, false, false)) { STK(ARG0) = std::move(tmp); continue; }
        if (_metaerror) { _metaerror = false; goto exception; }
        Raise_IdxError(k);
        goto exception;
      }
      case OP_NAMESET: {
        SQObjectPtr k = LITERALS[(size_t)ARG1];
        SQObjectPtr v = STK(ARG2);
        SQObjectPtr s = STK(0);
        bool done = false;
        if (s._type == OT_CLASS) {
          Raise_Error("trying to set 'class'");
          goto exception;
        }
        if (s._type == OT_TABLE) {
          for (SQTable* t = _table(s); t && !done; t = t->_delegate) done = t->Set(k, v);
        } else if (s._type == OT_INSTANCE) {
          done = _instance(s)->Set(k, v);
        }
        if (!done) {
          SQObjectPtr root = RootOf(ci);
          if (root._type == OT_TABLE) done = _table(root)->Set(k, v);
        }
        if (!done) {
          int fb = FallBackSet(s, k, v);
          if (fb == 2) goto exception;
          if (fb == 1) { Raise_IdxError(k); goto exception; }
        }
        if (ARG0 != SQ_NOTARGET) STK(ARG0) = v;
        continue;
      }
      case OP_NEWSLOT: {
        SQObjectPtr& self = STK(ARG1);
        SQObjectPtr& key = STK(ARG2);
        if (self._type == OT_TABLE && !_table(self)->_delegate && key._type != OT_NULL) {
          _table(self)->NewSlot(key, STK(ARG3));
        } else {
          SQObjectPtr s = self, k = key, v = STK(ARG3);
          if (!NewSlot(s, k, v, false)) goto exception;
        }
        if (ARG0 != SQ_NOTARGET) STK(ARG0) = STK(ARG3);
        continue;
      }
      case OP_NEWMEMBER: {
        SQObjectPtr s = STK(ARG1), k = STK(ARG2), v = STK(ARG3), a;
        if (ARG0 & 1) a = STK(ARG2 - 1);
        if (!NewSlotA(s, k, v, a, (ARG0 & 2) != 0, false)) goto exception;
        continue;
      }
      case OP_DELETE: {
        SQObjectPtr s = STK(ARG1), k = STK(ARG2), res;
        if (!DeleteSlot(s, k, res)) goto exception;
        STK(ARG0) = std::move(res);
        continue;
      }
#define ARITH_CASE(OPC, CH, INTEXPR, FLTEXPR)                                           \
  case OPC: {                                                                           \
    SQObjectPtr& a = STK(ARG1);                                                         \
    SQObjectPtr& b = STK(ARG2);                                                         \
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {                               \
      int32_t x = _integer(a), y = _integer(b);                                         \
      STK(ARG0).SetInt(INTEXPR);                                                        \
      continue;                                                                         \
    }                                                                                   \
    if ((a._type == OT_FLOAT || a._type == OT_INTEGER) && (b._type == OT_FLOAT || b._type == OT_INTEGER)) { \
      SQFloat x = a._type == OT_FLOAT ? _float(a) : (SQFloat)_integer(a);               \
      SQFloat y = b._type == OT_FLOAT ? _float(b) : (SQFloat)_integer(b);               \
      STK(ARG0).SetFloat(FLTEXPR);                                                      \
      continue;                                                                         \
    }                                                                                   \
    SQObjectPtr o1 = a, o2 = b, res;                                                    \
    if (!ARITH_OP(CH, res, o1, o2)) goto exception;                                     \
    STK(ARG0) = std::move(res);                                                         \
    continue;                                                                           \
  }
      ARITH_CASE(OP_ADD, '+', (SQInteger)((uint32_t)x + (uint32_t)y), x + y)
      ARITH_CASE(OP_SUB, '-', (SQInteger)((uint32_t)x - (uint32_t)y), x - y)
      ARITH_CASE(OP_MUL, '*', (SQInteger)((uint32_t)x * (uint32_t)y), x * y)
#undef ARITH_CASE
      case OP_DIV:
      case OP_MOD: {
        SQObjectPtr o1 = STK(ARG1), o2 = STK(ARG2), res;
        if (!ARITH_OP(i.op == OP_DIV ? '/' : '%', res, o1, o2)) goto exception;
        STK(ARG0) = std::move(res);
        continue;
      }
      case OP_ADDI: {
        SQObjectPtr& a = STK(ARG2);
        if (a._type == OT_INTEGER) { STK(ARG0).SetInt((SQInteger)((uint32_t)_integer(a) + (uint32_t)ARG1)); continue; }
        if (a._type == OT_FLOAT) { STK(ARG0).SetFloat(_float(a) + (SQFloat)ARG1); continue; }
        SQObjectPtr o1 = a, o2((SQInteger)ARG1), res;
        if (!ARITH_OP('+', res, o1, o2)) goto exception;
        STK(ARG0) = std::move(res);
        continue;
      }
      case OP_BAND:
      case OP_BOR:
      case OP_BXOR:
      case OP_SHL:
      case OP_SHR:
      case OP_USHR: {
        SQObjectPtr res;
        if (!BW_OP(i.op, res, STK(ARG1), STK(ARG2))) goto exception;
        STK(ARG0) = std::move(res);
        continue;
      }
      case OP_EQ: STK(ARG0).SetBool(IsEqual(STK(ARG1), STK(ARG2))); continue;
      case OP_NE: STK(ARG0).SetBool(!IsEqual(STK(ARG1), STK(ARG2))); continue;
      case OP_LT:
      case OP_LE:
      case OP_GT:
      case OP_GE: {
        SQObjectPtr& a = STK(ARG1);
        SQObjectPtr& b = STK(ARG2);
        if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
          int32_t x = _integer(a), y = _integer(b);
          bool r = i.op == OP_LT ? x < y : i.op == OP_LE ? x <= y : i.op == OP_GT ? x > y : x >= y;
          STK(ARG0).SetBool(r);
          continue;
        }
        SQObjectPtr o1 = a, o2 = b;
        bool r;
        if (!CMP_OP(i.op, o1, o2, r)) goto exception;
        STK(ARG0).SetBool(r);
        continue;
      }
      case OP_JLT:
      case OP_JLE: {
        SQObjectPtr& a = STK(ARG2);
        SQObjectPtr& b = STK(ARG3);
        bool r;
        if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
          r = i.op == OP_JLT ? _integer(a) < _integer(b) : _integer(a) <= _integer(b);
        } else {
          SQObjectPtr o1 = a, o2 = b;
          if (!CMP_OP(i.op == OP_JLT ? OP_LT : OP_LE, o1, o2, r)) goto exception;
        }
        if (!r) ci->_ip += ARG1;
        continue;
      }
      case OP_CMP3: {
        SQObjectPtr o1 = STK(ARG1), o2 = STK(ARG2);
        SQInteger r;
        if (!ObjCmp(o1, o2, r)) goto exception;
        STK(ARG0).SetInt(r);
        continue;
      }
      case OP_EXISTS: {
        SQObjectPtr k = STK(ARG1), o = STK(ARG2);
        bool r;
        if (!In(k, o, r)) goto exception;
        STK(ARG0).SetBool(r);
        continue;
      }
      case OP_INSTANCEOF: {
        bool r;
        if (!InstanceOf(STK(ARG2), STK(ARG1), r)) goto exception;
        STK(ARG0).SetBool(r);
        continue;
      }
      case OP_TYPEOF: {
        SQObjectPtr o = STK(ARG1), res;
        if (!TypeOf(o, res)) goto exception;
        STK(ARG0) = std::move(res);
        continue;
      }
      case OP_NEG: {
        SQObjectPtr o = STK(ARG1), res;
        if (!NEG_OP(res, o)) goto exception;
        STK(ARG0) = std::move(res);
        continue;
      }
      case OP_NOT: STK(ARG0).SetBool(SQ_IsFalse(STK(ARG1))); continue;
      case OP_BNOT:
        if (STK(ARG1)._type != OT_INTEGER) {
          Raise_Error("attempt to perform a bitwise op on a %s", GetTypeName(STK(ARG1)._type));
          goto exception;
        }
        STK(ARG0).SetInt(~_integer(STK(ARG1)));
        continue;
      case OP_JMP: ci->_ip += ARG1; continue;
      case OP_JZ: if (SQ_IsFalse(STK(ARG0))) ci->_ip += ARG1; continue;
      case OP_JNZ: if (!SQ_IsFalse(STK(ARG0))) ci->_ip += ARG1; continue;
      case OP_TAILCALL: {
        SQObjectPtr& fn = STK(ARG1);
        if (fn._type == OT_CLOSURE && !ci->_generator && !_closure(fn)->proto()->_bgenerator) {
          SQObjectPtr clo = fn;
          SQInteger nargs = ARG2;
          CloseOuters(_stackbase);
          SQInteger oldtop = _top;
          for (SQInteger k = 0; k < nargs; k++) STK(k) = std::move(STK(ARG1 + 1 + k));
          for (SQInteger k = _stackbase + nargs; k < oldtop; k++) _stack[k].Null();
          bool root = ci->_root;
          if (!StartCall(_closure(clo), ci->_target, nargs, _stackbase, true)) goto exception;
          ci->_root = root;
          continue;
        }
      }
        // fall through: other callees are called normally; a RETURN follows
      case OP_CALL: {
        SQObjectPtr& fn = STK(ARG1);
        SQInteger tgt = i.op == OP_TAILCALL ? ARG1 : ARG0;
        if (fn._type == OT_CLOSURE) {
          if (!StartCall(_closure(fn), tgt == SQ_NOTARGET ? -1 : tgt, ARG2, _stackbase + ARG1 + 1, false)) goto exception;
          continue;
        }
        if (fn._type == OT_NATIVECLOSURE) {
          SQObjectPtr nc = fn, res;
          bool suspend;
          if (!CallNative(_nativeclosure(nc), ARG2, _stackbase + ARG1 + 1, res, suspend)) goto exception;
          if (suspend) {
            if (_nnativecalls > 1 || this == _ss(this)->_rootvm) {
              Raise_Error("cannot suspend through native calls");
              goto exception;
            }
            _suspended = 1;
            _suspended_target = tgt == SQ_NOTARGET ? -1 : tgt;
            outres = res;
            return true;
          }
          if (tgt != SQ_NOTARGET) STK(tgt) = std::move(res);
          continue;
        }
        SQObjectPtr f = fn, res;
        if (!Call(f, ARG2, _stackbase + ARG1 + 1, res, raiseerror)) goto exception;
        if (tgt != SQ_NOTARGET) STK(tgt) = std::move(res);
        continue;
      }
      case OP_PREPCALL:
      case OP_PREPCALLK: {
        SQObjectPtr self = STK(ARG2);
        SQObjectPtr key = i.op == OP_PREPCALLK ? LITERALS[(size_t)ARG1] : STK(ARG1);
        SQObjectPtr tmp;
        bool found = false;
        if (self._type == OT_TABLE) {
          SQTable::Node* n = _table(self)->GetNode(key);
          if (n) { tmp = n->val; found = true; }
        } else if (self._type == OT_INSTANCE) {
          found = _instance(self)->Get(key, tmp);
        }
        if (!found) {
          _lasterror.Null();
          if (!Get(self, key, tmp, false, false)) {
            if (!_metaerror) Raise_IdxError(key);
            _metaerror = false;
            goto exception;
          }
        }
        STK(ARG0 + 1) = std::move(self);
        STK(ARG0) = std::move(tmp);
        continue;
      }
      case OP_RETURN: {
        SQObjectPtr res;
        if (ARG0 != SQ_NOTARGET) res = STK(ARG1);
        if (ci->_generator) ci->_generator->Kill();
        if (ci->_ntraps > 0) _etraps.resize(_etraps.size() - (size_t)ci->_ntraps);
        CloseOuters(_stackbase);
        bool root = ci->_root;
        SQInteger target = ci->_target;
        LeaveFrame();
        if (root) {
          outres = std::move(res);
          return true;
        }
        if (target >= 0) STK(target) = std::move(res);
        continue;
      }
      case OP_YIELD: {
        SQGenerator* g = ci->_generator;
        if (!g) {
          Raise_Error("cannot yield from a function that is not a generator");
          goto exception;
        }
        SQObjectPtr res;
        if (ARG0 != SQ_NOTARGET) res = STK(ARG1);
        Yield(g, res);
        LeaveFrame();
        outres = std::move(res);
        return true;
      }
      case OP_NEWTABLE: STK(ARG0) = SQObjectPtr(SQTable::Create(_ss(this), ARG1)); continue;
      case OP_NEWARRAY: {
        SQArray* a = SQArray::Create(_ss(this), 0);
        a->_values.reserve((size_t)ARG1);
        STK(ARG0) = SQObjectPtr(a);
        continue;
      }
      case OP_APPEND: _array(STK(ARG0))->_values.push_back(STK(ARG1)); continue;
      case OP_CLOSURE: {
        SQClosure* cur = _closure(ci->_closure);
        SQFunctionProto* fp = _funcproto(cur->proto()->_functions[(size_t)ARG1]);
        SQClosure* c = SQClosure::Create(_ss(this), fp, cur->_root);
        SQObjectPtr cp(c);
        for (size_t n = 0; n < fp->_outervalues.size(); n++) {
          const SQOuterVar& ov = fp->_outervalues[n];
          if (ov._type == otLOCAL) c->_outervalues[n] = SQObjectPtr(FindOuter(_stackbase + ov._src));
          else c->_outervalues[n] = cur->_outervalues[(size_t)ov._src];
        }
        for (size_t n = 0; n < fp->_defaultparams.size(); n++) c->_defaultparams[n] = STK(fp->_defaultparams[n]);
        STK(ARG0) = std::move(cp);
        continue;
      }
      case OP_CLASS: {
        SQClass* base = nullptr;
        if (ARG1 != -1) {
          SQObjectPtr& b = STK(ARG1);
          if (b._type != OT_CLASS) {
            Raise_Error("trying to inherit from a %s", GetTypeName(b._type));
            goto exception;
          }
          base = _class(b);
        }
        SQObjectPtr attrs;
        if (ARG2 != SQ_NOTARGET) attrs = STK(ARG2);
        SQObjectPtr cls(SQClass::Create(_ss(this), base));
        _class(cls)->_attributes = attrs;
        if (base && !base->_metamethods[MT_INHERITED].IsNull()) {
          SQObjectPtr mm = base->_metamethods[MT_INHERITED], r;
          if (!CallMeta2(mm, cls, attrs, r)) goto exception;
        }
        STK(ARG0) = std::move(cls);
        continue;
      }
      case OP_CLOSE: CloseOuters(_stackbase + ARG1); continue;
      case OP_FOREACH: {
        SQObjectPtr o1 = STK(ARG0), o2 = STK(ARG2), o3 = STK(ARG2 + 1), o4 = STK(ARG2 + 2);
        bool finished;
        if (!FOREACH_OP(o1, o2, o3, o4, finished)) goto exception;
        if (finished) { ci->_ip += ARG1; continue; }
        STK(ARG2) = std::move(o2);
        STK(ARG2 + 1) = std::move(o3);
        STK(ARG2 + 2) = std::move(o4);
        continue;
      }
      case OP_THROW: _lasterror = STK(ARG1); goto exception;
      case OP_PUSHTRAP: {
        SQVMTrap t;
        t._ci = (SQInteger)_callsstack.size();
        t._stackbase = _stackbase;
        t._ip = ci->_ip + ARG1;
        t._target = ARG0;
        _etraps.push_back(t);
        ci->_ntraps++;
        continue;
      }
      case OP_POPTRAP:
        for (int32_t n = 0; n < ARG1; n++) { _etraps.pop_back(); ci->_ntraps--; }
        continue;
      case OP_CLONE: {
        SQObjectPtr o = STK(ARG1), res;
        if (!Clone(o, res)) goto exception;
        STK(ARG0) = std::move(res);
        continue;
      }
      case OP_RESUME: {
        SQObjectPtr o = STK(ARG1), res;
        if (o._type != OT_GENERATOR) {
          Raise_Error("trying to resume a '%s',only genenerator can be resumed", GetTypeName(o._type));
          goto exception;
        }
        if (!Resume(_generator(o), res)) goto exception;
        STK(ARG0) = std::move(res);
        continue;
      }
      case OP_GETBASE: {
        SQClass* b = _closure(ci->_closure)->_base;
        if (b) STK(ARG0) = SQObjectPtr(b);
        else STK(ARG0).Null();
        continue;
      }
      case OP_LINE: continue;
      default:
        Raise_Error("invalid instruction");
        goto exception;
    }
  exception:
    if (!HandleError(raiseerror)) return false;
  }
}
