// The general cases of the dispatch loop's instructions, out of the loop so that it stays
// small: metamethods, delegation, type errors, natives. The loop has saved the frame's
// instruction pointer before calling one; registers are named by number, because anything
// here may run script code and move the stack. Each returns false with the error raised.
#include "sqvm.h"

#define STK(n) (_stack[_stackbase + (n)])

bool SQVM::OpGet(SQInteger dst, const SQObject& self, const SQObject& key) {
  SQObjectPtr s = self, k = key, tmp;
  if (!GetOrRaise(s, k, tmp)) return false;
  STK(dst) = std::move(tmp);
  return true;
}

bool SQVM::OpSet(SQInteger dst, const SQObject& self, const SQObject& key, SQInteger src) {
  SQObjectPtr s = self, k = key, v = STK(src);
  if (!Set(s, k, v, false)) return false;
  if (dst != SQ_NOTARGET) STK(dst) = v;
  return true;
}

bool SQVM::OpNameGet(SQInteger dst, const SQObject& key) {
  SQObjectPtr s = STK(0), k = key, tmp;
  if (Get(s, k, tmp, false, false)) {
    STK(dst) = std::move(tmp);
    return true;
  }
  if (_metaerror) { _metaerror = false; return false; }
  SQObjectPtr root = RootOf(ci);
  if (Get(root, k, tmp, false, false)) {
    STK(dst) = std::move(tmp);
    return true;
  }
  if (_metaerror) { _metaerror = false; return false; }
  return Raise_IdxError(k);
}

bool SQVM::OpNameSet(SQInteger dst, const SQObject& key, SQInteger src) {
  SQObjectPtr k = key, v = STK(src), s = STK(0);
  if (s._type == OT_CLASS) return Raise_Error("trying to set 'class'");
  if (s._type == OT_ARRAY) {
    // assigning to a name (gz = v, gz++) with an array as 'this' sets an array element:
    // there is no root fallback, only reading the name falls back
    return Raise_Error("indexing %s with %s", GetTypeName(s._type), GetTypeName(k._type));
  }
  bool done = false;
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
    if (fb == 2) return false;
    if (fb == 1) return Raise_IdxError(k);
  }
  if (dst != SQ_NOTARGET) STK(dst) = v;
  return true;
}

bool SQVM::OpNewSlot(const SQInstruction& i) {
  SQObjectPtr s = STK(i._arg1), k = STK(i._arg2), v = STK(i._arg3);
  if (!NewSlot(s, k, v, false)) return false;
  if (i._arg0 != SQ_NOTARGET) STK(i._arg0) = v;
  return true;
}

bool SQVM::OpNewMember(const SQInstruction& i) {
  SQObjectPtr s = STK(i._arg1), k = STK(i._arg2), v = STK(i._arg3), a;
  if (i._arg0 & 1) a = STK(i._arg2 - 1);
  return NewSlotA(s, k, v, a, (i._arg0 & 2) != 0, false);
}

bool SQVM::OpDelete(const SQInstruction& i) {
  SQObjectPtr s = STK(i._arg1), k = STK(i._arg2), res;
  if (!DeleteSlot(s, k, res)) return false;
  STK(i._arg0) = std::move(res);
  return true;
}

bool SQVM::OpArith(SQInteger op, SQInteger dst, const SQObject& a, const SQObject& b) {
  SQObjectPtr o1 = a, o2 = b, res;
  if (!ARITH_OP(op, res, o1, o2)) return false;
  STK(dst) = std::move(res);
  return true;
}

bool SQVM::OpBitwise(const SQInstruction& i) {
  SQObjectPtr res;
  if (!BW_OP(i.op, res, STK(i._arg1), STK(i._arg2))) return false;
  STK(i._arg0) = std::move(res);
  return true;
}

bool SQVM::OpCompare(SQInteger op, SQInteger a, SQInteger b, bool& res) {
  SQObjectPtr o1 = STK(a), o2 = STK(b);
  return CMP_OP(op, o1, o2, res);
}

bool SQVM::OpCompareInt(SQInteger op, SQInteger a, SQInteger imm, bool& res) {
  SQObjectPtr o1 = STK(a), o2(imm);
  return CMP_OP(op, o1, o2, res);
}

bool SQVM::OpUnary(const SQInstruction& i) {
  SQObjectPtr o = STK(i._arg1), res;
  bool ok = false, flag = false;
  SQInteger order = 0;
  switch (i.op) {
    case OP_CMP3: {
      SQObjectPtr o2 = STK(i._arg2);
      ok = ObjCmp(o, o2, order);
      res.SetInt(order);
      break;
    }
    case OP_EXISTS: {
      SQObjectPtr container = STK(i._arg2);
      ok = In(o, container, flag);
      res.SetBool(flag);
      break;
    }
    case OP_INSTANCEOF: {
      SQObjectPtr cls = STK(i._arg2);
      ok = InstanceOf(cls, o, flag);
      res.SetBool(flag);
      break;
    }
    case OP_TYPEOF: ok = TypeOf(o, res); break;
    case OP_NEG: ok = NEG_OP(res, o); break;
    case OP_BNOT: return Raise_Error("attempt to perform a bitwise op on a %s", GetTypeName(o._type));
    case OP_CLONE: ok = Clone(o, res); break;
    default: return Raise_Error("invalid instruction");
  }
  if (!ok) return false;
  STK(i._arg0) = std::move(res);
  return true;
}

bool SQVM::OpPrepCall(const SQInstruction& i, const SQObject& key) {
  SQObjectPtr self = STK(i._arg2), k = key, tmp;
  if (!GetOrRaise(self, k, tmp)) return false;
  STK(i._arg0 + 1) = std::move(self);
  STK(i._arg0) = std::move(tmp);
  return true;
}

SQVM::NativeCallResult SQVM::OpCallNative(SQInteger fn, SQInteger nargs, SQInteger tgt, SQObjectPtr& outres) {
  // the caller's register keeps the closure alive: the native cannot reach below its frame
  SQObjectPtr res;
  bool suspend;
  if (!CallNative(_nativeclosure(STK(fn)), nargs, _stackbase + fn + 1, res, suspend)) return kNativeFailed;
  if (suspend) {
    if (_nnativecalls > 1 || this == _ss(this)->_rootvm) {
      Raise_Error("cannot suspend through native calls/metamethods");
      return kNativeFailed;
    }
    _suspended = 1;
    _suspended_target = tgt == SQ_NOTARGET ? -1 : tgt;
    outres = res;
    return kNativeSuspended;
  }
  if (tgt != SQ_NOTARGET) STK(tgt) = std::move(res);
  return kNativeReturned;
}

bool SQVM::OpCallOther(SQInteger fn, SQInteger nargs, SQInteger tgt) {
  SQObjectPtr f = STK(fn), res;
  if (!Call(f, nargs, _stackbase + fn + 1, res, false)) return false;
  if (tgt != SQ_NOTARGET) STK(tgt) = std::move(res);
  return true;
}

bool SQVM::OpForeach(const SQInstruction& i, bool& finished) {
  SQObjectPtr o1 = STK(i._arg0), o2 = STK(i._arg2), o3 = STK(i._arg2 + 1), o4 = STK(i._arg2 + 2);
  if (!FOREACH_OP(o1, o2, o3, o4, finished)) return false;
  if (finished) return true;
  STK(i._arg2) = std::move(o2);
  STK(i._arg2 + 1) = std::move(o3);
  STK(i._arg2 + 2) = std::move(o4);
  return true;
}

bool SQVM::OpClosure(const SQInstruction& i) {
  SQClosure* cur = _closure(ci->_closure);
  SQFunctionProto* fp = _funcproto(cur->proto()->_functions[(size_t)i._arg1]);
  SQClosure* c = SQClosure::Create(_ss(this), fp, cur->_root);
  SQObjectPtr cp(c);
  for (size_t n = 0; n < fp->_outervalues.size(); n++) {
    const SQOuterVar& ov = fp->_outervalues[n];
    if (ov._type == otLOCAL) c->_outervalues[n] = SQObjectPtr(FindOuter(_stackbase + ov._src));
    else c->_outervalues[n] = cur->_outervalues[(size_t)ov._src];
  }
  for (size_t n = 0; n < fp->_defaultparams.size(); n++) c->_defaultparams[n] = STK(fp->_defaultparams[n]);
  STK(i._arg0) = std::move(cp);
  return true;
}

bool SQVM::OpClass(const SQInstruction& i) {
  SQClass* bc = nullptr;
  SQObjectPtr base;
  if (i._arg1 != -1) {
    base = STK(i._arg1);
    if (base._type != OT_CLASS) return Raise_Error("trying to inherit from a %s", GetTypeName(base._type));
    bc = _class(base);
  }
  SQObjectPtr attrs;
  if (i._arg2 != SQ_NOTARGET) attrs = STK(i._arg2);
  SQObjectPtr cls(SQClass::Create(_ss(this), bc));
  _class(cls)->_attributes = attrs;
  if (bc && !bc->_metamethods[MT_INHERITED].IsNull()) {
    SQObjectPtr mm = bc->_metamethods[MT_INHERITED], r;
    if (!CallMeta2(mm, cls, attrs, r)) return false;
  }
  STK(i._arg0) = std::move(cls);
  return true;
}

bool SQVM::OpResume(const SQInstruction& i) {
  SQObjectPtr o = STK(i._arg1);
  if (o._type != OT_GENERATOR) {
    return Raise_Error("trying to resume a '%s',only genenerator can be resumed", GetTypeName(o._type));
  }
  SQGenerator* g = _generator(o);
  if (g->_state == eDead) return Raise_Error("resuming dead generator");
  if (g->_state == eRunning) return Raise_Error("resuming active generator");
  // the generator runs in this loop, so it may suspend the thread
  return PushGeneratorFrame(g, _top, i._arg0);
}

// The yielded value goes to the resumer's register, or to outres when the generator's frame
// was the first of this run.
bool SQVM::OpYield(const SQInstruction& i, SQObjectPtr& outres, bool& root) {
  SQGenerator* g = ci->Generator();
  if (!g) return Raise_Error("cannot yield from a function that is not a generator");
  SQObjectPtr res;
  if (i._arg0 != SQ_NOTARGET) res = STK(i._arg1);
  Yield(g, res);
  root = ci->_root;
  SQInteger target = ci->_target;
  LeaveFrame();
  if (root) outres = std::move(res);
  else if (target >= 0) STK(target) = std::move(res);
  return true;
}

bool SQVM::OpReturnHooked(const SQInstruction* i) {
  return CallDebugHook('r', _closure(ci->_closure)->proto()->GetLine(i));
}

// Before a frame that is not the plain case is left: its generator dies, its traps go and
// the outers of its registers close.
void SQVM::BeginLeaveFrame() {
  if (SQGenerator* g = ci->Generator()) g->Kill();
  if (ci->_ntraps > 0) _etraps.resize(_etraps.size() - (size_t)ci->_ntraps);
  if (_openouters) CloseOuters(_stackbase);
}

// The tail calls that cannot reuse the frame as it is: other argument counts, varargs,
// bound environments, a stack that must grow.
bool SQVM::OpTailCall(const SQInstruction& i) {
  SQObjectPtr clo = STK(i._arg1);
  SQInteger nargs = i._arg2;
  if (_openouters) CloseOuters(_stackbase);
  SQInteger oldtop = _top;
  for (SQInteger k = 0; k < nargs; k++) STK(k) = std::move(STK(i._arg1 + 1 + k));
  ClearSlots(_stackbase + nargs, oldtop);
  bool root = ci->_root;
  if (!StartCall(_closure(clo), ci->_target, nargs, _stackbase, true)) return false;
  ci->_root = root;
  return true;
}

