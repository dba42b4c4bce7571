// The dispatch loop and the frames it pushes and pops. The loop keeps the instruction
// pointer, the register base and the literals in locals; they are written back (SAVE) before
// anything that may look at the frame or raise, and reloaded after anything that may move
// the stack (REFRESH) or change the frame (LOAD). Each instruction has its common case here;
// the general one is a call into sqvm_slowpaths.cpp, so the loop holds no owning locals (a
// computed goto would skip their destructors) and its few hot values stay in registers.
#include <cstring>
#include <new>
#include "sqvm.h"

#define SAVE() (ci->_ip = ip)
#define REFRESH() (base = _stack + _stackbase)
#define LOAD()                 \
  do {                         \
    ip = ci->_ip;              \
    base = _stack + _stackbase; \
    lits = ci->_literals;      \
  } while (0)
#define R(n) (base[(n)])
// the instruction being run: ip has moved past it already
#define I (ip[-1])
#define ARG0 (I._arg0)
#define ARG1 (I._arg1)
#define ARG2 (I._arg2)
#define ARG3 (I._arg3)
#define THROW() goto exception
// Calls a general case (after saving ip) and reloads the register base after it.
#define SLOW(call)          \
  do {                      \
    SAVE();                 \
    if (!(call)) THROW();   \
    REFRESH();              \
  } while (0)
// A jump; a backward one is a loop iteration and costs a step when a budget is set (or
// raises the interrupt).
#define JUMP(off)                                                   \
  do {                                                              \
    int32_t off_ = (off);                                           \
    ip += off_;                                                     \
    if (off_ < 0 && (_budgeted || Interrupted())) goto charge_step; \
  } while (0)

// Dispatch through a table of label addresses where the compiler has them (GCC and clang);
// SQ_PORTABLE_DISPATCH selects the plain switch that every C++ compiler takes.
#if defined(__GNUC__) && !defined(SQ_PORTABLE_DISPATCH)
#define SQ_COMPUTED_GOTO 1
#endif

#ifdef SQ_COMPUTED_GOTO
#define CASE(name) L_##name:
#define NEXT goto* kDispatch[(ip++)->op]
#define DEFAULT_CASE L_invalid:
#else
// every case ends by jumping back to the switch (also from the shared blocks after it)
#define CASE(name) case OP_##name:
#define NEXT goto dispatch
#define DEFAULT_CASE default:
#endif

// ---------- frames (here so the loop can inline them) ----------
// A script frame for the closure at base..top; the caller has made room on both stacks.
inline void SQVM::PushScriptFrame(SQClosure* c, SQInteger newbase, SQInteger newtop, SQInteger target) {
  SQFunctionProto* f = c->proto();
  c->_uiRef++;  // owned by the frame
  SQInteger prevtop = _top;
  ci = &_callsstack.push_unchecked();
  ci->_ip = f->_instructions.data();
  ci->_closure._type = OT_CLOSURE;
  ci->_closure._unVal.raw = 0;
  ci->_closure._unVal.pClosure = c;
  ci->_genref._type = OT_NULL;
  ci->_genref._unVal.raw = 0;
  ci->_literals = f->_literals.data();
  ci->_outers = c->_outervalues.data();
  ci->_stackbase = newbase;
  ci->_prevtop = prevtop;
  ci->_target = target;
  ci->_ntraps = 0;
  ci->_root = false;
  ci->_native = false;
  _stackbase = newbase;
  _top = newtop;
}

// The frame of a call from native code when it is the plain case (exact arguments, room on
// both stacks, no budget to charge); false, having done nothing, otherwise.
bool SQVM::EnterPlainFrame(SQClosure* c, SQInteger nargs, SQInteger stackbase) {
  SQFunctionProto* f = c->proto();
  SQInteger newtop = stackbase + f->_stacksize;
  if (f->_simplenargs != nargs || c->_env._type == OT_WEAKREF || newtop + 8 > _stacksize ||
      _callsstack.size() >= _callsstack.capacity() || _budgeted || Interrupted()) {
    return false;
  }
  PushScriptFrame(c, stackbase, newtop, -1);
  return true;
}

// A call from native code of the closure with values[0] as 'this' and the rest as its
// arguments, made without raising errors; the result goes to res. The values go straight
// into the callee's registers above the top; the caller drops whatever the call leaves
// above its old top.
bool SQVM::CallValues(SQClosure* c, const SQObject* values, SQInteger n, SQObjectPtr& res) {
  SQFunctionProto* f = c->proto();
  SQInteger base = _top;
  SQInteger newtop = base + f->_stacksize;
  if (f->_simplenargs != n || c->_env._type == OT_WEAKREF || newtop + 8 > _stacksize ||
      _callsstack.size() >= _callsstack.capacity() || _budgeted || _hooked || Interrupted() ||
      _nnativecalls + 1 > SQ_MAX_NATIVE_NESTING) {
    EnsureStack(n + 1);
    for (SQInteger k = 0; k < n; k++) _stack[base + k] = values[k];  // slots above may hold values
    _top = base + n;
    return CallScript(c, n, base, res, false);
  }
  for (SQInteger k = 0; k < n; k++) _stack[base + k] = values[k];
  PushScriptFrame(c, base, newtop, -1);
  ci->_root = true;
  _nnativecalls++;
  _nsuppress++;
  bool ok = Run(res, false);
  _nnativecalls--;
  _nsuppress--;
  return ok;
}

// Leaves a script frame with no generator, traps or open outers, as LeaveFrame does.
inline void SQVM::PopPlainFrame() {
  SQInteger prevtop = ci->_prevtop;
  SQInteger oldtop = _top;
  SQInteger from = ci->_stackbase < prevtop ? ci->_stackbase : prevtop;
  SQClosure* cl = _closure(ci->_closure);
  _callsstack.pop_back();
  ci = _callsstack.empty() ? nullptr : &_callsstack.back();
  _stackbase = ci ? ci->_stackbase : 0;
  ClearSlots(from, oldtop);
  _top = prevtop;
  if (--cl->_uiRef == 0) sq_releaseref(cl);
}

// PopPlainFrame for a frame called from script code: its caller's frame lies below it and
// its registers start below the caller's top.
inline void SQVM::PopPlainFrameToCaller() {
  SQInteger prevtop = ci->_prevtop;
  SQInteger oldtop = _top;
  SQInteger from = ci->_stackbase;
  SQClosure* cl = _closure(ci->_closure);
  _callsstack.pop_back();
  ci = &_callsstack.back();
  _stackbase = ci->_stackbase;
  ClearSlots(from, oldtop);
  _top = prevtop;
  if (--cl->_uiRef == 0) sq_releaseref(cl);
}

// A call of a native marked as an intrinsic, run here when it has the shape the native
// accepts; false (nothing done) otherwise. As after a native call, the arguments ('this'
// included) are dropped before the result is stored. A native call at the depth limit fails:
// the intrinsics are bound by it too.
inline bool SQVM::RunIntrinsic(const SQNativeClosure* nc, SQInteger fn, SQInteger nargs, SQInteger tgt) {
  if (_callsstack.size() >= (size_t)SQ_MAX_CALL_DEPTH) return false;
  SQIntrinsic intrinsic = nc->_intrinsic;
  SQObjectPtr* args = _stack + _stackbase + fn + 1;
  SQObjectPtr& self = args[0];
  SQObject res;  // owns a reference when it holds one
  res._type = OT_NULL;
  res._unVal.raw = 0;
  switch (intrinsic) {
    case SQI_ARRAY_APPEND:
      if (nargs != 2 || self._type != OT_ARRAY) return false;
      _array(self)->_values.push_back(args[1]);
      break;
    case SQI_ARRAY_LEN:
      if (nargs != 1 || self._type != OT_ARRAY) return false;
      res._type = OT_INTEGER;
      res._unVal = SQ_IntValue(_array(self)->Size());
      break;
    case SQI_ARRAY_POP:
    case SQI_ARRAY_TOP: {
      if (nargs != 1 || self._type != OT_ARRAY || _array(self)->_values.empty()) return false;
      // the stored value itself (a weak reference stays one)
      SQValueVector& vals = _array(self)->_values;
      res = vals.back();
      if (intrinsic == SQI_ARRAY_POP) {
        vals.back()._type = OT_NULL;  // the reference moves to res
        vals.pop_back();
      } else {
        __AddRef(res._type, res._unVal);
      }
      break;
    }
    case SQI_STRING_LEN:
      if (nargs != 1 || self._type != OT_STRING) return false;
      res._type = OT_INTEGER;
      res._unVal = SQ_IntValue(_string(self)->_len);
      break;
    case SQI_MATH_1:
    case SQI_MATH_2: {
      if (nargs != (intrinsic == SQI_MATH_1 ? 2 : 3)) return false;
      SQFloat x[2];
      for (SQInteger k = 0; k + 1 < nargs; k++) {
        const SQObjectPtr& a = args[k + 1];
        if (a._type == OT_FLOAT) x[k] = _float(a);
        else if (a._type == OT_INTEGER) x[k] = (SQFloat)_integer(a);
        else return false;
      }
      double r = intrinsic == SQI_MATH_1 ? nc->_math1(x[0]) : nc->_math2(x[0], x[1]);
      res._type = OT_FLOAT;
      res._unVal = SQ_FloatValue((SQFloat)r);
      break;
    }
    default: return false;
  }
  ClearSlots(_stackbase + fn + 1, _stackbase + fn + 1 + nargs);
  if (tgt == SQ_NOTARGET) {
    __Release(res._type, res._unVal);
  } else {
    SQObjectPtr& dst = _stack[_stackbase + tgt];
    SQObject old = dst;
    dst._type = res._type;
    dst._unVal = res._unVal;
    __Release(old._type, old._unVal);
  }
  return true;
}

// Allocates (room on both stacks) before it changes anything, so a failed allocation leaves
// the VM as it was. A tail call keeps the frame (its closure is replaced by the caller).
bool SQVM::EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall) {
  if (newtop + 8 > _stacksize) GrowStack(newtop + 8);
  if (!tailcall) {
    ReserveFrame();
    if (_callsstack.size() >= _callsstack.capacity()) return Raise_Error("stack overflow");
    SQInteger prevtop = _top;
    ci = &_callsstack.push_unchecked();
    ci->_ip = nullptr;
    ci->_closure._type = OT_NULL;
    ci->_closure._unVal.raw = 0;
    ci->_genref._type = OT_NULL;
    ci->_genref._unVal.raw = 0;
    ci->_literals = nullptr;
    ci->_outers = nullptr;
    ci->_prevtop = prevtop;
  }
  ci->_stackbase = newbase;
  ci->_ntraps = 0;
  ci->_root = false;
  ci->_native = false;
  ci->_target = -1;
  _stackbase = newbase;
  _top = newtop;
  return true;
}

void SQVM::LeaveFrame() {
  SQInteger prevtop = ci->_prevtop;
  SQInteger oldtop = _top;
  SQInteger from = ci->_stackbase < prevtop ? ci->_stackbase : prevtop;
  SQObject cl = ci->_closure, gen = ci->_genref;
  _callsstack.pop_back();
  ci = _callsstack.empty() ? nullptr : &_callsstack.back();
  _stackbase = ci ? ci->_stackbase : 0;
  // drop the dead frame's values (arguments included) so objects die at once
  ClearSlots(from, oldtop);
  _top = prevtop;
  __Release(cl._type, cl._unVal);
  __Release(gen._type, gen._unVal);
}

// Sets up a script call; the arguments are at stackbase (this first). target is the
// caller's register for the result. Memory is taken before the frame changes: when an
// allocation fails, the caller's frame is intact.
bool SQVM::StartCall(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall) {
  if (!Step()) return false;
  SQFunctionProto* f = closure->proto();
  SQInteger paramssize = f->_nparams;
  SQInteger newtop = stackbase + f->_stacksize;
  if (newtop + 8 > _stacksize) GrowStack(newtop + 8);
  if (!tailcall) ReserveFrame();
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
    // generators are never tail called; the caller's frame receives the generator
    SQObjectPtr gen;
    if (!CreateGenerator(closure, stackbase, nargs, gen)) return false;
    if (target >= 0) _stack[_stackbase + target] = gen;
    else _genresult = gen;
    return true;
  }
  closure->_uiRef++;  // owned by the frame
  if (!EnterFrame(stackbase, newtop, tailcall)) {
    if (--closure->_uiRef == 0) sq_releaseref(closure);
    return false;
  }
  SQObject old = ci->_closure;  // a tail call replaces the frame's closure
  ci->_closure._type = OT_CLOSURE;
  ci->_closure._unVal.raw = 0;
  ci->_closure._unVal.pClosure = closure;
  __Release(old._type, old._unVal);
  ci->_target = target;
  ci->_ip = f->_instructions.data();
  ci->_literals = f->_literals.data();
  ci->_outers = closure->_outervalues.data();
  return true;
}

// Float order as ObjCmp defines it: equal bits are equal, otherwise '<' decides.
static inline int FloatOrder(SQFloat x, SQFloat y) {
  if (memcmp(&x, &y, sizeof(SQFloat)) == 0) return 0;
  return x < y ? -1 : 1;
}

// Values read from containers: weak references read as their referent.
#define SETREAL(dst, src) ((dst) = RealVal(src))

// The member found for a key of a class: a field of the instance or a method of the class.
static inline const SQObjectPtr& MemberValue(SQInstance* inst, const SQObject& enc) {
  if (MemberIsField(enc)) return inst->_values[(size_t)MemberIdx(enc)];
  return inst->_class->_methods[(size_t)MemberIdx(enc)].val;
}

// ==: the same bits for values of one type (long strings: the same bytes), integers and
// floats by value across the two types.
static inline bool Equal(const SQObject& a, const SQObject& b) {
  if (a._type == b._type && a._type != OT_FLOAT && a._type != OT_STRING) return a._unVal.raw == b._unVal.raw;
  if (a._type == OT_STRING && b._type == OT_STRING) return SQ_StringEq(_string(a), _string(b));
  return SQVM::IsEqual(a, b);
}

// Node of a key in a table, through the string fast path for the literals the compiler
// emits (any key for crafted code).
static inline SQTable::Node* FindNode(SQTable* t, const SQObject& key) {
  if (key._type == OT_STRING && key._unVal.pString->IsShort()) return t->GetShortStrNode(key._unVal.pString);
  return t->GetNode(key);
}

// Allocation failures inside the loop become script errors ("out of memory"). Raising it
// allocates nothing, and the error is handled outside the catch block: the error handler
// may run out of memory in turn.
bool SQVM::Run(SQObjectPtr& outres, bool raiseerror) {
  for (;;) {
    try {
      return RunLoop(outres, raiseerror);
    } catch (const std::bad_alloc&) {
      Raise_OutOfMemory();
    }
    if (!ci || !HandleError(raiseerror)) return false;
  }
}

// Keep one indirect jump per instruction (GCC would otherwise merge them into a few shared
// ones, which the branch predictor cannot tell apart).
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-gcse", "no-crossjumping")))
#endif
bool SQVM::RunLoop(SQObjectPtr& outres, bool raiseerror) {
  const SQInstruction* ip;
  SQObjectPtr* base;
  const SQObjectPtr* lits;
  SQInteger calltarget;  // register of a call's result (SQ_NOTARGET: none)
  LOAD();
  if (_pendingcallhook) {
    _pendingcallhook = false;
    goto call_hook;
  }
#ifdef SQ_COMPUTED_GOTO
  // one entry per opcode, then the invalid-instruction case for every other byte value
#define SQ_LABEL(name) &&L_##name,
#define SQ_PAD4 &&L_invalid, &&L_invalid, &&L_invalid, &&L_invalid,
#define SQ_PAD32 SQ_PAD4 SQ_PAD4 SQ_PAD4 SQ_PAD4 SQ_PAD4 SQ_PAD4 SQ_PAD4 SQ_PAD4
  static const void* const kDispatch[] = {
      SQ_OPCODES(SQ_LABEL)
      SQ_PAD32 SQ_PAD32 SQ_PAD32 SQ_PAD32 SQ_PAD32 SQ_PAD32 SQ_PAD32 SQ_PAD32
  };
  static_assert(sizeof(kDispatch) / sizeof(kDispatch[0]) >= 256, "dispatch table covers every byte");
#undef SQ_LABEL
#undef SQ_PAD4
#undef SQ_PAD32
  NEXT;
#else
dispatch:
  switch ((SQOpcode)(ip++)->op) {
#endif

  CASE(LOAD) { R(ARG0) = lits[ARG1]; NEXT; }
  CASE(LOADINT) { R(ARG0).SetInt(ARG1); NEXT; }
  CASE(LOADFLOAT) {
    SQFloat f;
    int32_t bits = ARG1;
    memcpy(&f, &bits, 4);
    R(ARG0).SetFloat(f);
    NEXT;
  }
  CASE(LOADNULLS) {
    for (int32_t n = 0; n < ARG1; n++) R(ARG0 + n).Null();
    NEXT;
  }
  CASE(LOADBOOL) { R(ARG0).SetBool(ARG1 != 0); NEXT; }
  CASE(LOADROOT) { R(ARG0) = RootOf(ci); NEXT; }
  CASE(MOVE) { R(ARG0) = R(ARG1); NEXT; }
  CASE(GETOUTER) {
    R(ARG0) = *_outer(ci->_outers[ARG1])->_valptr;
    NEXT;
  }
  CASE(SETOUTER) {
    *_outer(ci->_outers[ARG1])->_valptr = R(ARG2);
    if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG2);
    NEXT;
  }
  CASE(GETK) {
    const SQObjectPtr& key = lits[ARG1];
    SQObjectPtr& self = R(ARG2);
    if (self._type == OT_TABLE) {
      SQTable::Node* n = FindNode(_table(self), key);
      if (n) { SETREAL(R(ARG0), n->val); NEXT; }
    } else if (self._type == OT_INSTANCE) {
      SQInstance* inst = _instance(self);
      SQTable::Node* n = FindNode(inst->_class->_members, key);
      if (n) { SETREAL(R(ARG0), MemberValue(inst, n->val)); NEXT; }
    } else if (self._type == OT_ARRAY && key._type == OT_INTEGER) {  // a[3]
      SQArray* a = _array(self);
      if ((SQUnsignedInteger)_integer(key) < (SQUnsignedInteger)a->Size()) {
        SETREAL(R(ARG0), a->_values[(size_t)_integer(key)]);
        NEXT;
      }
    }
    SLOW(OpGet(ARG0, self, key));
    NEXT;
  }
  CASE(GET) {
    SQObjectPtr& self = R(ARG2);
    SQObjectPtr& key = R(ARG1);
    if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
      SQArray* a = _array(self);
      if ((SQUnsignedInteger)_integer(key) < (SQUnsignedInteger)a->Size()) {
        SETREAL(R(ARG0), a->_values[(size_t)_integer(key)]);
        NEXT;
      }
    } else if (self._type == OT_TABLE) {
      SQTable::Node* n = _table(self)->GetNode(key);
      if (n) { SETREAL(R(ARG0), n->val); NEXT; }
    }
    SLOW(OpGet(ARG0, self, key));
    NEXT;
  }
  CASE(SETK) {
    const SQObjectPtr& key = lits[ARG1];
    SQObjectPtr& self = R(ARG2);
    if (self._type == OT_TABLE) {
      SQTable::Node* n = FindNode(_table(self), key);
      if (n) {
        n->val = R(ARG3);
        if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
        NEXT;
      }
    } else if (self._type == OT_INSTANCE) {
      SQInstance* inst = _instance(self);
      SQTable::Node* n = FindNode(inst->_class->_members, key);
      if (n && MemberIsField(n->val)) {
        inst->_values[(size_t)MemberIdx(n->val)] = R(ARG3);
        if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
        NEXT;
      }
    } else if (self._type == OT_ARRAY && key._type == OT_INTEGER) {  // a[3] = v
      SQArray* a = _array(self);
      if ((SQUnsignedInteger)_integer(key) < (SQUnsignedInteger)a->Size()) {
        a->_values[(size_t)_integer(key)] = R(ARG3);
        if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
        NEXT;
      }
    }
    SLOW(OpSet(ARG0, self, key, ARG3));
    NEXT;
  }
  CASE(SET) {
    SQObjectPtr& self = R(ARG1);
    SQObjectPtr& key = R(ARG2);
    if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
      SQArray* a = _array(self);
      if ((SQUnsignedInteger)_integer(key) < (SQUnsignedInteger)a->Size()) {
        a->_values[(size_t)_integer(key)] = R(ARG3);
        if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
        NEXT;
      }
    } else if (self._type == OT_TABLE) {
      SQTable::Node* n = _table(self)->GetNode(key);
      if (n) {
        n->val = R(ARG3);
        if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
        NEXT;
      }
    }
    SLOW(OpSet(ARG0, self, key, ARG3));
    NEXT;
  }
  CASE(NAMEGET) {
    const SQObjectPtr& key = lits[ARG1];
    SQObjectPtr& self = R(0);
    SQTable* dd = nullptr;  // default delegate to try before the root table
    if (self._type == OT_TABLE) {
      SQTable* t = _table(self);
      SQTable::Node* n = FindNode(t, key);
      if (n) { SETREAL(R(ARG0), n->val); NEXT; }
      if (!t->_delegate) dd = _table(_ss(this)->_table_default_delegate);
    } else if (self._type == OT_INSTANCE) {
      SQInstance* inst = _instance(self);
      SQTable::Node* n = FindNode(inst->_class->_members, key);
      if (n) { SETREAL(R(ARG0), MemberValue(inst, n->val)); NEXT; }
      if (inst->_class->_metamethods[MT_GET].IsNull()) dd = _table(_ss(this)->_instance_default_delegate);
    }
    if (dd) {
      // no metamethods involved: default delegate, then the root table
      SQTable::Node* n = FindNode(dd, key);
      if (n) { SETREAL(R(ARG0), n->val); NEXT; }
      SQObjectPtr& root = RootOf(ci);
      if (root._type == OT_TABLE && !_table(root)->_delegate) {
        n = FindNode(_table(root), key);
        if (n) { SETREAL(R(ARG0), n->val); NEXT; }
      }
    }
    SLOW(OpNameGet(ARG0, key));
    NEXT;
  }
  CASE(NAMESET) {
    SLOW(OpNameSet(ARG0, lits[ARG1], ARG2));
    NEXT;
  }
  CASE(NEWSLOT) {
    SQObjectPtr& self = R(ARG1);
    SQObjectPtr& key = R(ARG2);
    if (self._type == OT_TABLE && !_table(self)->_delegate && key._type != OT_NULL) {
      _table(self)->NewSlot(key, R(ARG3));
      if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
      NEXT;
    }
    SLOW(OpNewSlot(I));
    NEXT;
  }
  CASE(NEWMEMBER) {
    SLOW(OpNewMember(I));
    NEXT;
  }
  CASE(DELETE) {
    SLOW(OpDelete(I));
    NEXT;
  }
#define ARITH_CASE(OPC, CH, INTEXPR, FLTEXPR)                                                 \
  CASE(OPC) {                                                                                 \
    SQObjectPtr& a = R(ARG1);                                                                 \
    SQObjectPtr& b = R(ARG2);                                                                 \
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {                                     \
      uint32_t x = (uint32_t)_integer(a), y = (uint32_t)_integer(b);                          \
      R(ARG0).SetInt((SQInteger)(INTEXPR));                                                   \
      NEXT;                                                                                   \
    }                                                                                         \
    if (a._type == OT_FLOAT && b._type == OT_FLOAT) {                                         \
      SQFloat x = _float(a), y = _float(b);                                                   \
      R(ARG0).SetFloat(FLTEXPR);                                                              \
      NEXT;                                                                                   \
    }                                                                                         \
    if ((a._type | b._type) == (OT_FLOAT | OT_INTEGER)) {                                     \
      SQFloat x = a._type == OT_FLOAT ? _float(a) : (SQFloat)_integer(a);                     \
      SQFloat y = b._type == OT_FLOAT ? _float(b) : (SQFloat)_integer(b);                     \
      R(ARG0).SetFloat(FLTEXPR);                                                              \
      NEXT;                                                                                   \
    }                                                                                         \
    SLOW(OpArith(CH, ARG0, a, b));                                                            \
    NEXT;                                                                                     \
  }
  ARITH_CASE(ADD, '+', x + y, x + y)
  ARITH_CASE(SUB, '-', x - y, x - y)
  ARITH_CASE(MUL, '*', x * y, x * y)
#undef ARITH_CASE
  CASE(DIV) {
    SQObjectPtr& a = R(ARG1);
    SQObjectPtr& b = R(ARG2);
    if (a._type == OT_FLOAT && b._type == OT_FLOAT) { R(ARG0).SetFloat(_float(a) / _float(b)); NEXT; }
    if (a._type == OT_INTEGER && b._type == OT_INTEGER && _integer(b) > 0) {
      R(ARG0).SetInt(_integer(a) / _integer(b));
      NEXT;
    }
    SLOW(OpArith('/', ARG0, a, b));
    NEXT;
  }
  CASE(MOD) {
    SQObjectPtr& a = R(ARG1);
    SQObjectPtr& b = R(ARG2);
    if (a._type == OT_INTEGER && b._type == OT_INTEGER && _integer(b) > 0) {
      R(ARG0).SetInt(_integer(a) % _integer(b));
      NEXT;
    }
    SLOW(OpArith('%', ARG0, a, b));
    NEXT;
  }
  CASE(ADDI) {
    SQObjectPtr& a = R(ARG2);
    if (a._type == OT_INTEGER) { R(ARG0).SetInt((SQInteger)((uint32_t)_integer(a) + (uint32_t)ARG1)); NEXT; }
    if (a._type == OT_FLOAT) { R(ARG0).SetFloat(_float(a) + (SQFloat)ARG1); NEXT; }
    // other operands see the operator as written
    bool sub = ARG3 != 0;
    SQObject imm;
    imm._type = OT_INTEGER;
    imm._unVal.raw = 0;
    imm._unVal.nInteger = sub ? (SQInteger)(0u - (uint32_t)ARG1) : ARG1;
    SLOW(OpArith(sub ? '-' : '+', ARG0, a, imm));
    NEXT;
  }
  // one case per operator: no second dispatch on the opcode in the fast path
#define BITWISE_CASE(OPC, EXPR)                                  \
  CASE(OPC) {                                                    \
    SQObjectPtr& a = R(ARG1);                                    \
    SQObjectPtr& b = R(ARG2);                                    \
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {        \
      int32_t x = _integer(a), y = _integer(b);                  \
      R(ARG0).SetInt((SQInteger)(EXPR));                         \
      NEXT;                                                      \
    }                                                            \
    SLOW(OpBitwise(I));                                          \
    NEXT;                                                        \
  }
  BITWISE_CASE(BAND, x & y)
  BITWISE_CASE(BOR, x | y)
  BITWISE_CASE(BXOR, x ^ y)
  BITWISE_CASE(SHL, (uint32_t)x << (y & 31))
  BITWISE_CASE(SHR, x >> (y & 31))
  BITWISE_CASE(USHR, (uint32_t)x >> (y & 31))
#undef BITWISE_CASE
  CASE(EQ) {
    R(ARG0).SetBool(Equal(R(ARG1), R(ARG2)));
    NEXT;
  }
  CASE(NE) {
    R(ARG0).SetBool(!Equal(R(ARG1), R(ARG2)));
    NEXT;
  }
#define COMPARE_CASE(OPC, CMP)                                                     \
  CASE(OPC) {                                                                      \
    SQObjectPtr& a = R(ARG1);                                                      \
    SQObjectPtr& b = R(ARG2);                                                      \
    bool r;                                                                        \
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {                          \
      r = _integer(a) CMP _integer(b);                                             \
    } else if (a._type == OT_FLOAT && b._type == OT_FLOAT) {                       \
      r = FloatOrder(_float(a), _float(b)) CMP 0;                                  \
    } else {                                                                       \
      bool slow_;  /* (r itself stays in a register) */                            \
      SLOW(OpCompare(OP_##OPC, ARG1, ARG2, slow_));                                \
      r = slow_;                                                                   \
    }                                                                              \
    R(ARG0).SetBool(r);                                                            \
    NEXT;                                                                          \
  }
  COMPARE_CASE(LT, <)
  COMPARE_CASE(LE, <=)
  COMPARE_CASE(GT, >)
  COMPARE_CASE(GE, >=)
#undef COMPARE_CASE
#define COMPARE_JUMP_CASE(OPC, CMPOP, CMP)                                         \
  CASE(OPC) {                                                                      \
    SQObjectPtr& a = R(ARG2);                                                      \
    SQObjectPtr& b = R(ARG3);                                                      \
    bool r;                                                                        \
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {                          \
      r = _integer(a) CMP _integer(b);                                             \
    } else if (a._type == OT_FLOAT && b._type == OT_FLOAT) {                       \
      r = FloatOrder(_float(a), _float(b)) CMP 0;                                  \
    } else {                                                                       \
      bool slow_;                                                                  \
      SLOW(OpCompare(CMPOP, ARG2, ARG3, slow_));                                   \
      r = slow_;                                                                   \
    }                                                                              \
    if (!r) JUMP(ARG1);                                                            \
    NEXT;                                                                          \
  }
  COMPARE_JUMP_CASE(JLT, OP_LT, <)
  COMPARE_JUMP_CASE(JLE, OP_LE, <=)
  COMPARE_JUMP_CASE(JGT, OP_GT, >)
  COMPARE_JUMP_CASE(JGE, OP_GE, >=)
#undef COMPARE_JUMP_CASE
  // comparisons with a small integer: numbers in line, anything else as CMP_OP would
#define COMPARE_IMM_JUMP_CASE(OPC, CMPOP, CMP)                                     \
  CASE(OPC) {                                                                      \
    SQObjectPtr& a = R(ARG2);                                                      \
    SQInteger imm = (int8_t)ARG3;                                                  \
    bool r;                                                                        \
    if (a._type == OT_INTEGER) {                                                   \
      r = _integer(a) CMP imm;                                                     \
    } else if (a._type == OT_FLOAT) {                                              \
      SQFloat x = _float(a), y = (SQFloat)imm;                                     \
      r = (x == y ? 0 : (x < y ? -1 : 1)) CMP 0;                                   \
    } else {                                                                       \
      bool slow_;                                                                  \
      SLOW(OpCompareInt(CMPOP, ARG2, imm, slow_));                                 \
      r = slow_;                                                                   \
    }                                                                              \
    if (!r) JUMP(ARG1);                                                            \
    NEXT;                                                                          \
  }
  COMPARE_IMM_JUMP_CASE(JLTI, OP_LT, <)
  COMPARE_IMM_JUMP_CASE(JLEI, OP_LE, <=)
  COMPARE_IMM_JUMP_CASE(JGTI, OP_GT, >)
  COMPARE_IMM_JUMP_CASE(JGEI, OP_GE, >=)
#undef COMPARE_IMM_JUMP_CASE
  CASE(JEQI) CASE(JNEI) {
    const SQObjectPtr& a = R(ARG2);
    SQInteger imm = (int8_t)ARG3;
    bool eq = a._type == OT_INTEGER ? _integer(a) == imm : (a._type == OT_FLOAT && _float(a) == (SQFloat)imm);
    if (eq != (I.op == OP_JEQI)) JUMP(ARG1);
    NEXT;
  }
  CASE(JEQ) {
    if (!Equal(R(ARG2), R(ARG3))) JUMP(ARG1);
    NEXT;
  }
  CASE(JNE) {
    if (Equal(R(ARG2), R(ARG3))) JUMP(ARG1);
    NEXT;
  }
  CASE(CMP3) CASE(EXISTS) CASE(INSTANCEOF) CASE(TYPEOF) CASE(CLONE) {
    if (I.op == OP_EXISTS && R(ARG2)._type == OT_TABLE) {
      R(ARG0).SetBool(_table(R(ARG2))->GetNode(R(ARG1)) != nullptr);
      NEXT;
    }
    SLOW(OpUnary(I));
    NEXT;
  }
  CASE(NEG) {
    SQObjectPtr& a = R(ARG1);
    if (a._type == OT_INTEGER) { R(ARG0).SetInt((SQInteger)(0u - (uint32_t)_integer(a))); NEXT; }
    if (a._type == OT_FLOAT) { R(ARG0).SetFloat(-_float(a)); NEXT; }
    SLOW(OpUnary(I));
    NEXT;
  }
  CASE(NOT) { R(ARG0).SetBool(SQ_IsFalse(R(ARG1))); NEXT; }
  CASE(BNOT) {
    if (R(ARG1)._type == OT_INTEGER) { R(ARG0).SetInt(~_integer(R(ARG1))); NEXT; }
    SLOW(OpUnary(I));
    NEXT;
  }
  CASE(JMP) { JUMP(ARG1); NEXT; }
  CASE(JZ) {
    if (SQ_IsFalse(R(ARG0))) JUMP(ARG1);
    NEXT;
  }
  CASE(JNZ) {
    if (!SQ_IsFalse(R(ARG0))) JUMP(ARG1);
    NEXT;
  }
  CASE(TAILCALL) {
    SQObjectPtr& fn = R(ARG1);
    if (fn._type != OT_CLOSURE || ci->_genref._unVal.raw || _closure(fn)->proto()->_bgenerator) {
      calltarget = ARG1;
      goto do_call;  // other callees are called normally; a RETURN follows
    }
    SAVE();
    SQClosure* c = _closure(fn);
    SQFunctionProto* f = c->proto();
    SQInteger nargs = ARG2;
    SQInteger newtop = _stackbase + f->_stacksize;
    if (f->_simplenargs == nargs && c->_env._type != OT_WEAKREF && newtop + 8 <= _stacksize &&
        !OpenOutersIn(_stackbase)) {
      // the common tail call: exact arguments, room on the stack; the frame is reused as is
      if ((_budgeted || Interrupted()) && !ChargeStep()) THROW();
      SQObject old = ci->_closure;
      c->_uiRef++;
      // the arguments move down over the frame; what is left of it is dropped
      for (SQInteger k = 0; k < nargs; k++) R(k) = std::move(R(ARG1 + 1 + k));
      SQInteger oldtop = _top;
      ci->_closure._unVal.pClosure = c;
      ci->_ntraps = 0;
      ci->_ip = f->_instructions.data();
      ci->_literals = f->_literals.data();
      ci->_outers = c->_outervalues.data();
      ClearSlots(_stackbase + nargs, oldtop);
      _top = newtop;
      __Release(old._type, old._unVal);  // may run release hooks: LOAD rereads the stack
    } else {
      SLOW(OpTailCall(I));
    }
    LOAD();
    if (_hooked) goto call_hook;
    NEXT;
  }
  CASE(CALL) {
    calltarget = ARG0;
  do_call:
    SQObjectPtr& fn = R(ARG1);
    SQInteger tgt = calltarget;
    if (fn._type == OT_CLOSURE) {
      SQClosure* c = _closure(fn);
      SQFunctionProto* f = c->proto();
      SQInteger newbase = _stackbase + ARG1 + 1;
      SQInteger newtop = newbase + f->_stacksize;
      SAVE();
      if (f->_simplenargs == ARG2 && c->_env._type != OT_WEAKREF && newtop + 8 <= _stacksize &&
          _callsstack.size() < _callsstack.capacity() && _plaincalls && !Interrupted()) {
        // the common call: exact arguments, room on both stacks, no budget or hook
        PushScriptFrame(c, newbase, newtop, tgt == SQ_NOTARGET ? -1 : tgt);
        ip = ci->_ip;
        lits = ci->_literals;
        base = _stack + newbase;
        NEXT;
      }
      if (!StartCall(c, tgt == SQ_NOTARGET ? -1 : tgt, ARG2, newbase, false)) THROW();
      LOAD();
      if (_hooked && ci->_closure._type == OT_CLOSURE && ci->_ip == f->_instructions.data()) goto call_hook;
      NEXT;
    }
    if (fn._type == OT_NATIVECLOSURE) {
      const SQNativeClosure* nc = _nativeclosure(fn);
      if (nc->_intrinsic != SQI_NONE && RunIntrinsic(nc, ARG1, ARG2, tgt)) {
        REFRESH();
        NEXT;
      }
      SAVE();
      switch (OpCallNative(ARG1, ARG2, tgt, outres)) {
        case kNativeFailed: THROW();
        case kNativeSuspended: return true;
        case kNativeReturned: break;
      }
      REFRESH();
      NEXT;
    }
    SAVE();
    if (!OpCallOther(ARG1, ARG2, tgt)) THROW();
    REFRESH();
    if (_ss(this)->GCDue()) goto collect;  // instances are made here
    NEXT;
  }
  CASE(PREPCALL) CASE(PREPCALLK) {
    SQObjectPtr& selfr = R(ARG2);
    const SQObjectPtr& keyr = I.op == OP_PREPCALLK ? lits[ARG1] : R(ARG1);
    const SQObjectPtr* found = nullptr;
    if (selfr._type == OT_INSTANCE) {
      SQInstance* inst = _instance(selfr);
      SQTable::Node* n = FindNode(inst->_class->_members, keyr);
      if (n) found = &MemberValue(inst, n->val);
    } else if (selfr._type == OT_TABLE) {
      SQTable::Node* n = FindNode(_table(selfr), keyr);
      if (n) found = &n->val;
    } else if ((selfr._type == OT_ARRAY || selfr._type == OT_STRING) && keyr._type == OT_STRING) {
      // a method of the default delegate (push, len, ...): what Get finds for a named key
      const SQObjectPtr& dd = selfr._type == OT_ARRAY ? _ss(this)->_array_default_delegate
                                                      : _ss(this)->_string_default_delegate;
      SQTable::Node* n = dd._type == OT_TABLE ? _table(dd)->GetStrNode(_string(keyr)) : nullptr;
      if (n) found = &n->val;
    }
    if (found) {
      // 'this' first: the callee's register may be the object's own
      R(ARG0 + 1) = selfr;
      SETREAL(R(ARG0), *found);
      NEXT;
    }
    SLOW(OpPrepCall(I, keyr));
    NEXT;
  }
  CASE(RETURN) {
    // the frame dies: its register can give the value away
    SQObject res;
    res._type = OT_NULL;
    res._unVal.raw = 0;
    SQInteger target;
    bool special = _hooked || ci->_genref._unVal.raw || ci->_ntraps > 0 || OpenOutersIn(_stackbase);
    if (ci->_root && !special) {
      // the first frame of this run, called from native code: leave it and return the value
      if (ARG0 != SQ_NOTARGET) {
        res = R(ARG1);
        R(ARG1)._type = OT_NULL;
      }
      PopPlainFrame();
      outres = std::move(*(SQObjectPtr*)&res);
      return true;
    }
    if (special || ci->_root) {
      if (_hooked && !_inhook) SLOW(OpReturnHooked(ip - 1));
      BeginLeaveFrame();  // outers close first: they keep the registers' values
      if (ARG0 != SQ_NOTARGET) {
        res = R(ARG1);
        R(ARG1)._type = OT_NULL;  // the reference moves to res
      }
      bool root = ci->_root;
      target = ci->_target;
      LeaveFrame();
      if (root) {
        outres = std::move(*(SQObjectPtr*)&res);
        return true;
      }
    } else {
      if (ARG0 != SQ_NOTARGET) {
        res = R(ARG1);
        R(ARG1)._type = OT_NULL;
      }
      target = ci->_target;
      PopPlainFrameToCaller();
    }
    LOAD();
    if (target >= 0) {
      SQObjectPtr& dst = R(target);
      SQObject old = dst;
      dst._type = res._type;
      dst._unVal = res._unVal;
      __Release(old._type, old._unVal);
    } else {
      __Release(res._type, res._unVal);
    }
    NEXT;
  }
  CASE(YIELD) {
    bool root = false;
    SAVE();
    if (!OpYield(I, outres, root)) THROW();
    if (root) return true;
    LOAD();
    NEXT;
  }
  CASE(NEWTABLE) {
    R(ARG0) = SQObjectPtr(SQTable::Create(_ss(this), ARG1));
    if (_ss(this)->GCDue()) goto collect;
    NEXT;
  }
  CASE(NEWARRAY) {
    // room for the literal's values (a crafted count only reserves, bounded by the array limit)
    SQInteger room = ARG1 >= 0 && ARG1 <= SQ_MAX_ARRAY_SIZE ? ARG1 : 0;
    R(ARG0) = SQObjectPtr(SQArray::Create(_ss(this), 0, room));
    if (_ss(this)->GCDue()) goto collect;
    NEXT;
  }
  CASE(APPEND) { _array(R(ARG0))->_values.push_back(R(ARG1)); NEXT; }
  CASE(CLOSURE) {
    SLOW(OpClosure(I));
    if (_ss(this)->GCDue()) goto collect;
    NEXT;
  }
  CASE(CLASS) {
    SLOW(OpClass(I));
    NEXT;
  }
  CASE(CLOSE) {
    CloseOuters(_stackbase + ARG1);
    NEXT;
  }
  CASE(FOREACH) {
    SQObjectPtr& cont = R(ARG0);
    if (cont._type == OT_ARRAY) {
      // fast path: arrays
      SQObjectPtr& it = R(ARG2 + 2);
      SQInteger pos = it._type == OT_INTEGER ? _integer(it) : 0;
      SQArray* arr = _array(cont);
      // unsigned: a negative position (only crafted bytecode can store one) ends the loop too
      if ((SQUnsignedInteger)pos >= (SQUnsignedInteger)arr->Size()) { JUMP(ARG1); NEXT; }
      // The value is taken first: crafted code may name the container's register as a
      // destination, and writing there can release the array.
      SETREAL(R(ARG2 + 1), arr->_values[(size_t)pos]);
      R(ARG2).SetInt(pos);
      it.SetInt(pos + 1);
      NEXT;
    }
    if (cont._type == OT_STRING) {
      // fast path: the characters of a string (signed, as indexing gives them)
      SQObjectPtr& it = R(ARG2 + 2);
      SQInteger pos = it._type == OT_INTEGER ? _integer(it) : 0;
      SQString* str = _string(cont);
      if ((SQUnsignedInteger)pos >= (SQUnsignedInteger)str->_len) { JUMP(ARG1); NEXT; }
      SQInteger c = (signed char)str->_val[pos];
      R(ARG2 + 1).SetInt(c);
      R(ARG2).SetInt(pos);
      it.SetInt(pos + 1);
      NEXT;
    }
    bool finished = false;
    SLOW(OpForeach(I, finished));
    if (finished) JUMP(ARG1);
    NEXT;
  }
  CASE(THROW) {
    SAVE();
    _lasterror = R(ARG1);
    THROW();
  }
  CASE(PUSHTRAP) {
    SQVMTrap t;
    t._ci = (SQInteger)_callsstack.size();
    t._stackbase = _stackbase;
    t._ip = ip + ARG1;
    t._target = ARG0;
    _etraps.push_back(t);
    ci->_ntraps++;
    NEXT;
  }
  CASE(POPTRAP) {
    for (int32_t n = 0; n < ARG1; n++) {
      _etraps.pop_back();
      ci->_ntraps--;
    }
    NEXT;
  }
  CASE(RESUME) {
    SAVE();
    if (!OpResume(I)) THROW();
    LOAD();
    NEXT;
  }
  CASE(GETBASE) {
    SQClass* b = _closure(ci->_closure)->_base;
    if (b) R(ARG0) = SQObjectPtr(b);
    else R(ARG0).Null();
    NEXT;
  }
  CASE(LINE) {
    if (_hooked && !_inhook) SLOW(CallDebugHook('l', ARG1));
    NEXT;
  }
  DEFAULT_CASE {
    SAVE();
    Raise_Error("invalid instruction");
    THROW();
  }
#ifndef SQ_COMPUTED_GOTO
  }
#endif

charge_step:
  SAVE();
  if (!ChargeStep()) THROW();
  NEXT;

collect:
  // every value the loop holds is in a register or a frame, where the collector sees it
  SAVE();
  _ss(this)->AutoCollect();
  REFRESH();
  NEXT;

call_hook:
  // a closure frame was just entered (ip at its first instruction)
  if (!_inhook) {
    SQFunctionProto* fp = _closure(ci->_closure)->proto();
    SLOW(CallDebugHook('c', fp->_lineinfos.empty() ? 0 : fp->_lineinfos[0]._line));
  }
  NEXT;

exception:
  SAVE();
  if (!HandleError(raiseerror)) return false;
  LOAD();
  NEXT;
}
