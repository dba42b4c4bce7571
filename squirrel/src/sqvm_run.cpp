// The dispatch loop. Instruction pointer, register base and literals live in locals; they
// are written back (SAVE) before anything that may look at the frame or raise, and
// reloaded after anything that may move the stack (REFRESH) or change the frame (LOAD).
#include <cstring>
#include <new>
#include "sqvm.h"

#define SAVE() (ci->_ip = ip)
#define REFRESH() (base = _stack + _stackbase)
#define LOAD()                                              \
  do {                                                      \
    ip = ci->_ip;                                           \
    base = _stack + _stackbase;                             \
    lits = ci->_literals;                                   \
    outers = ci->_outers;                                   \
  } while (0)
#define R(n) (base[(n)])
#define ARG0 (i->_arg0)
#define ARG1 (i->_arg1)
#define ARG2 (i->_arg2)
#define ARG3 (i->_arg3)
#define THROW() goto exception
// A jump; a backward one is a loop iteration and costs a step when a budget is set.
#define JUMP(off)                                                   \
  do {                                                              \
    int32_t off_ = (off);                                           \
    ip += off_;                                                     \
    if (off_ < 0 && _budgeted) goto charge_step;                    \
  } while (0)

// Dispatch through a table of label addresses where the compiler has them (GCC and clang);
// SQ_PORTABLE_DISPATCH selects the plain switch that every C++ compiler takes.
#if defined(__GNUC__) && !defined(SQ_PORTABLE_DISPATCH)
#define SQ_COMPUTED_GOTO 1
#endif

#ifdef SQ_COMPUTED_GOTO
#define CASE(name) L_##name:
#define NEXT                        \
  do {                              \
    i = ip++;                       \
    goto* kDispatch[i->op];         \
  } while (0)
#define DEFAULT_CASE L_invalid:
// a computed goto does not run destructors: blocks holding owning locals leave by a plain goto
#define NEXT_SAFE goto dispatch
#else
// every case ends by jumping back to the switch (also from the shared blocks after it)
#define CASE(name) case OP_##name:
#define NEXT goto dispatch
#define NEXT_SAFE goto dispatch
#define DEFAULT_CASE default:
#endif

// ---------- frames (here so the loop can inline them) ----------
// Nulls stack slots [from, to). Most dead registers hold no reference: those are only
// overwritten; a released reference may run a hook that moves the stack, so reload after it.
inline void SQVM::ClearSlots(SQInteger from, SQInteger to) {
  SQObjectPtr* slot = _stack + from;
  SQObjectPtr* end = _stack + to;
  while (slot < end) {
    if (ISREFCOUNTED(slot->_type)) {
      SQInteger k = slot - _stack;
      slot->Null();
      slot = _stack + k + 1;
      end = _stack + to;
    } else {
      slot->_type = OT_NULL;
      slot->_unVal.raw = 0;
      ++slot;
    }
  }
}

// Room for one more frame; the frames may move, so ci is pointed at the current one again.
inline void SQVM::ReserveFrame() {
  if (_callsstack.size() < _callsstack.capacity()) return;
  _callsstack.reserve(_callsstack.size() * 2 + 16);
  if (ci) ci = &_callsstack.back();
}

// Allocates (room on both stacks) before it changes anything, so a failed allocation leaves
// the VM as it was.
bool SQVM::EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall) {
  if (newtop + 8 > _stacksize) GrowStack(newtop + 8);
  if (!tailcall) {
    if (_callsstack.size() >= (size_t)SQ_MAX_CALL_DEPTH) return Raise_Error("stack overflow");
    SQInteger prevtop = _top;
    ReserveFrame();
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
  _top = newtop;
  return true;
}

void SQVM::LeaveFrame() {
  SQInteger prevtop = ci->_prevtop;
  SQInteger oldtop = _top;
  SQInteger from = ci->_stackbase < prevtop ? ci->_stackbase : prevtop;
  SQObjectPtr* cl = (SQObjectPtr*)&ci->_closure;
  cl->Null();
  ((SQObjectPtr*)&ci->_genref)->Null();
  _callsstack.pop_back();
  ci = _callsstack.empty() ? nullptr : &_callsstack.back();
  _stackbase = ci ? ci->_stackbase : 0;
  // drop the dead frame's values (arguments included) so objects die at once
  ClearSlots(from, oldtop);
  _top = prevtop;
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
  closure->_uiRef++;  // owned by the frame
  if (!EnterFrame(stackbase, newtop, tailcall)) {
    if (--closure->_uiRef == 0) sq_releaseref(closure);
    return false;
  }
  SQObject old = ci->_closure;  // a tail call replaces the frame's closure
  ci->_closure._type = OT_CLOSURE;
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
  const SQObjectPtr* outers;
  const SQInstruction* i;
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
dispatch:
  NEXT;
#else
dispatch:
  i = ip++;
  switch ((SQOpcode)i->op) {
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
    SQOuter* o = _outer(outers[ARG1]);
    R(ARG0) = *o->_valptr;
    NEXT;
  }
  CASE(SETOUTER) {
    SQOuter* o = _outer(outers[ARG1]);
    *o->_valptr = R(ARG2);
    if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG2);
    NEXT;
  }
  CASE(GETK) {
    const SQObjectPtr& key = lits[ARG1];
    SQObjectPtr& self = R(ARG2);
    if (self._type == OT_TABLE) {
      SQTable::Node* n = _table(self)->GetNode(key);
      if (n) { SETREAL(R(ARG0), n->val); NEXT; }
    } else if (self._type == OT_INSTANCE) {
      SQInstance* inst = _instance(self);
      SQTable::Node* n = inst->_class->_members->GetNode(key);
      if (n) {
        if (MemberIsField(n->val)) SETREAL(R(ARG0), inst->_values[(size_t)MemberIdx(n->val)]);
        else SETREAL(R(ARG0), inst->_class->_methods[(size_t)MemberIdx(n->val)].val);
        NEXT;
      }
    }
    SAVE();
    SQObjectPtr s = self, k = key, tmp;
    if (!GetOrRaise(s, k, tmp)) THROW();
    REFRESH();
    R(ARG0) = std::move(tmp);
    NEXT_SAFE;
  }
  CASE(GET) {
    SQObjectPtr& self = R(ARG2);
    SQObjectPtr& key = R(ARG1);
    if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
      SQInteger idx = _integer(key);
      if (idx >= 0 && idx < _array(self)->Size()) { SETREAL(R(ARG0), _array(self)->_values[(size_t)idx]); NEXT; }
    } else if (self._type == OT_TABLE) {
      SQTable::Node* n = _table(self)->GetNode(key);
      if (n) { SETREAL(R(ARG0), n->val); NEXT; }
    }
    SAVE();
    SQObjectPtr s = self, k = key, tmp;
    if (!GetOrRaise(s, k, tmp)) THROW();
    REFRESH();
    R(ARG0) = std::move(tmp);
    NEXT_SAFE;
  }
  CASE(SETK) {
    const SQObjectPtr& key = lits[ARG1];
    SQObjectPtr& self = R(ARG2);
    if (self._type == OT_TABLE) {
      SQTable::Node* n = _table(self)->GetNode(key);
      if (n) {
        n->val = R(ARG3);
        if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
        NEXT;
      }
    } else if (self._type == OT_INSTANCE) {
      if (_instance(self)->Set(key, R(ARG3))) {
        if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
        NEXT;
      }
    }
    SAVE();
    SQObjectPtr s = self, k = key, v = R(ARG3);
    if (!Set(s, k, v, false)) THROW();
    REFRESH();
    if (ARG0 != SQ_NOTARGET) R(ARG0) = v;
    NEXT_SAFE;
  }
  CASE(SET) {
    SQObjectPtr& self = R(ARG1);
    SQObjectPtr& key = R(ARG2);
    if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
      SQInteger idx = _integer(key);
      if (idx >= 0 && idx < _array(self)->Size()) {
        _array(self)->_values[(size_t)idx] = R(ARG3);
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
    SAVE();
    SQObjectPtr s = self, k = key, v = R(ARG3);
    if (!Set(s, k, v, false)) THROW();
    REFRESH();
    if (ARG0 != SQ_NOTARGET) R(ARG0) = v;
    NEXT_SAFE;
  }
  CASE(NAMEGET) {
    const SQObjectPtr& key = lits[ARG1];
    SQObjectPtr& self = R(0);
    SQTable* dd = nullptr;  // default delegate to try before the root table
    if (self._type == OT_TABLE) {
      SQTable::Node* n = _table(self)->GetNode(key);
      if (n) { SETREAL(R(ARG0), n->val); NEXT; }
      if (!_table(self)->_delegate) dd = _table(_ss(this)->_table_default_delegate);
    } else if (self._type == OT_INSTANCE) {
      SQInstance* inst = _instance(self);
      SQTable::Node* n = inst->_class->_members->GetNode(key);
      if (n) {
        if (MemberIsField(n->val)) SETREAL(R(ARG0), inst->_values[(size_t)MemberIdx(n->val)]);
        else SETREAL(R(ARG0), inst->_class->_methods[(size_t)MemberIdx(n->val)].val);
        NEXT;
      }
      if (inst->_class->_metamethods[MT_GET].IsNull()) dd = _table(_ss(this)->_instance_default_delegate);
    }
    if (dd) {
      // no metamethods involved: default delegate, then the root table
      SQTable::Node* n = dd->GetNode(key);
      if (n) { SETREAL(R(ARG0), n->val); NEXT; }
      SQObjectPtr& root = RootOf(ci);
      if (root._type == OT_TABLE && !_table(root)->_delegate) {
        n = _table(root)->GetNode(key);
        if (n) { SETREAL(R(ARG0), n->val); NEXT; }
      }
    }
    SAVE();
    SQObjectPtr s = self, k = key, tmp;
    if (Get(s, k, tmp, false, false)) {
      REFRESH();
      R(ARG0) = std::move(tmp);
      NEXT_SAFE;
    }
    if (_metaerror) { _metaerror = false; THROW(); }
    SQObjectPtr root = RootOf(ci);
    if (Get(root, k, tmp, false, false)) {
      REFRESH();
      R(ARG0) = std::move(tmp);
      NEXT_SAFE;
    }
    if (_metaerror) { _metaerror = false; THROW(); }
    Raise_IdxError(k);
    THROW();
  }
  CASE(NAMESET) {
    SAVE();
    SQObjectPtr k = lits[ARG1];
    SQObjectPtr v = R(ARG2);
    SQObjectPtr s = R(0);
    bool done = false;
    if (s._type == OT_CLASS) {
      Raise_Error("trying to set 'class'");
      THROW();
    }
    if (s._type == OT_ARRAY) {
      // assigning to a name (gz = v, gz++) with an array as 'this' sets an array element:
      // there is no root fallback, only reading the name falls back
      Raise_Error("indexing %s with %s", GetTypeName(s._type), GetTypeName(k._type));
      THROW();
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
      if (fb == 2) THROW();
      if (fb == 1) { Raise_IdxError(k); THROW(); }
    }
    REFRESH();
    if (ARG0 != SQ_NOTARGET) R(ARG0) = v;
    NEXT_SAFE;
  }
  CASE(NEWSLOT) {
    SQObjectPtr& self = R(ARG1);
    SQObjectPtr& key = R(ARG2);
    if (self._type == OT_TABLE && !_table(self)->_delegate && key._type != OT_NULL) {
      _table(self)->NewSlot(key, R(ARG3));
    } else {
      SAVE();
      SQObjectPtr s = self, k = key, v = R(ARG3);
      if (!NewSlot(s, k, v, false)) THROW();
      REFRESH();
    }
    if (ARG0 != SQ_NOTARGET) R(ARG0) = R(ARG3);
    NEXT;
  }
  CASE(NEWMEMBER) {
    SAVE();
    SQObjectPtr s = R(ARG1), k = R(ARG2), v = R(ARG3), a;
    if (ARG0 & 1) a = R(ARG2 - 1);
    if (!NewSlotA(s, k, v, a, (ARG0 & 2) != 0, false)) THROW();
    REFRESH();
    NEXT_SAFE;
  }
  CASE(DELETE) {
    SAVE();
    SQObjectPtr s = R(ARG1), k = R(ARG2), res;
    if (!DeleteSlot(s, k, res)) THROW();
    REFRESH();
    R(ARG0) = std::move(res);
    NEXT_SAFE;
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
    if ((a._type | b._type) == (OT_FLOAT | OT_INTEGER) || (a._type == OT_FLOAT && b._type == OT_FLOAT)) { \
      SQFloat x = a._type == OT_FLOAT ? _float(a) : (SQFloat)_integer(a);                     \
      SQFloat y = b._type == OT_FLOAT ? _float(b) : (SQFloat)_integer(b);                     \
      R(ARG0).SetFloat(FLTEXPR);                                                              \
      NEXT;                                                                                   \
    }                                                                                         \
    SAVE();                                                                                   \
    SQObjectPtr o1 = a, o2 = b, res;                                                          \
    if (!ARITH_OP(CH, res, o1, o2)) THROW();                                                  \
    REFRESH();                                                                                \
    R(ARG0) = std::move(res);                                                                 \
    NEXT_SAFE;                                                                                     \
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
    SAVE();
    SQObjectPtr o1 = a, o2 = b, res;
    if (!ARITH_OP('/', res, o1, o2)) THROW();
    REFRESH();
    R(ARG0) = std::move(res);
    NEXT_SAFE;
  }
  CASE(MOD) {
    SQObjectPtr& a = R(ARG1);
    SQObjectPtr& b = R(ARG2);
    if (a._type == OT_INTEGER && b._type == OT_INTEGER && _integer(b) > 0) {
      R(ARG0).SetInt(_integer(a) % _integer(b));
      NEXT;
    }
    SAVE();
    SQObjectPtr o1 = a, o2 = b, res;
    if (!ARITH_OP('%', res, o1, o2)) THROW();
    REFRESH();
    R(ARG0) = std::move(res);
    NEXT_SAFE;
  }
  CASE(ADDI) {
    SQObjectPtr& a = R(ARG2);
    if (a._type == OT_INTEGER) { R(ARG0).SetInt((SQInteger)((uint32_t)_integer(a) + (uint32_t)ARG1)); NEXT; }
    if (a._type == OT_FLOAT) { R(ARG0).SetFloat(_float(a) + (SQFloat)ARG1); NEXT; }
    SAVE();
    // other operands see the operator as written
    bool sub = ARG3 != 0;
    SQObjectPtr o1 = a, o2((SQInteger)(sub ? (SQInteger)(0u - (uint32_t)ARG1) : ARG1)), res;
    if (!ARITH_OP(sub ? '-' : '+', res, o1, o2)) THROW();
    REFRESH();
    R(ARG0) = std::move(res);
    NEXT_SAFE;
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
    goto bitwise_slow;                                           \
  }
  BITWISE_CASE(BAND, x & y)
  BITWISE_CASE(BOR, x | y)
  BITWISE_CASE(BXOR, x ^ y)
  BITWISE_CASE(SHL, (uint32_t)x << (y & 31))
  BITWISE_CASE(SHR, x >> (y & 31))
  BITWISE_CASE(USHR, (uint32_t)x >> (y & 31))
#undef BITWISE_CASE
  bitwise_slow: {
    SAVE();
    SQObjectPtr res;
    if (!BW_OP(i->op, res, R(ARG1), R(ARG2))) THROW();
    REFRESH();
    R(ARG0) = std::move(res);
    NEXT_SAFE;
  }
  CASE(EQ) {
    SQObjectPtr& a = R(ARG1);
    SQObjectPtr& b = R(ARG2);
    R(ARG0).SetBool(a._type == b._type && a._type != OT_FLOAT ? a._unVal.raw == b._unVal.raw : IsEqual(a, b));
    NEXT;
  }
  CASE(NE) {
    SQObjectPtr& a = R(ARG1);
    SQObjectPtr& b = R(ARG2);
    R(ARG0).SetBool(!(a._type == b._type && a._type != OT_FLOAT ? a._unVal.raw == b._unVal.raw : IsEqual(a, b)));
    NEXT;
  }
#define COMPARE_CASE(OPC, CMP)                                                     \
  CASE(OPC) {                                                                      \
    SQObjectPtr& a = R(ARG1);                                                      \
    SQObjectPtr& b = R(ARG2);                                                      \
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {                          \
      R(ARG0).SetBool(_integer(a) CMP _integer(b));                                \
      NEXT;                                                                        \
    }                                                                              \
    if (a._type == OT_FLOAT && b._type == OT_FLOAT) {                              \
      R(ARG0).SetBool(FloatOrder(_float(a), _float(b)) CMP 0);                     \
      NEXT;                                                                        \
    }                                                                              \
    goto compare_slow;                                                             \
  }
  COMPARE_CASE(LT, <)
  COMPARE_CASE(LE, <=)
  COMPARE_CASE(GT, >)
  COMPARE_CASE(GE, >=)
#undef COMPARE_CASE
  compare_slow: {
    SAVE();
    SQObjectPtr o1 = R(ARG1), o2 = R(ARG2);
    bool r;
    if (!CMP_OP(i->op, o1, o2, r)) THROW();
    REFRESH();
    R(ARG0).SetBool(r);
    NEXT_SAFE;
  }
  CASE(JLT) CASE(JLE) {
    SQObjectPtr& a = R(ARG2);
    SQObjectPtr& b = R(ARG3);
    bool r;
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
      r = i->op == OP_JLT ? _integer(a) < _integer(b) : _integer(a) <= _integer(b);
    } else {
      SAVE();
      SQObjectPtr o1 = a, o2 = b;
      if (!CMP_OP(i->op == OP_JLT ? OP_LT : OP_LE, o1, o2, r)) THROW();
      REFRESH();
    }
    if (!r) JUMP(ARG1);
    NEXT;
  }
  CASE(CMP3) {
    SAVE();
    SQObjectPtr o1 = R(ARG1), o2 = R(ARG2);
    SQInteger r;
    if (!ObjCmp(o1, o2, r)) THROW();
    REFRESH();
    R(ARG0).SetInt(r);
    NEXT_SAFE;
  }
  CASE(EXISTS) {
    if (R(ARG2)._type == OT_TABLE) {
      R(ARG0).SetBool(_table(R(ARG2))->GetNode(R(ARG1)) != nullptr);
      NEXT;
    }
    SAVE();
    SQObjectPtr k = R(ARG1), o = R(ARG2);
    bool r;
    if (!In(k, o, r)) THROW();
    REFRESH();
    R(ARG0).SetBool(r);
    NEXT_SAFE;
  }
  CASE(INSTANCEOF) {
    SAVE();
    bool r;
    if (!InstanceOf(R(ARG2), R(ARG1), r)) THROW();
    R(ARG0).SetBool(r);
    NEXT;
  }
  CASE(TYPEOF) {
    SAVE();
    SQObjectPtr o = R(ARG1), res;
    if (!TypeOf(o, res)) THROW();
    REFRESH();
    R(ARG0) = std::move(res);
    NEXT_SAFE;
  }
  CASE(NEG) {
    SQObjectPtr& a = R(ARG1);
    if (a._type == OT_INTEGER) { R(ARG0).SetInt((SQInteger)(0u - (uint32_t)_integer(a))); NEXT; }
    if (a._type == OT_FLOAT) { R(ARG0).SetFloat(-_float(a)); NEXT; }
    SAVE();
    SQObjectPtr o = a, res;
    if (!NEG_OP(res, o)) THROW();
    REFRESH();
    R(ARG0) = std::move(res);
    NEXT_SAFE;
  }
  CASE(NOT) { R(ARG0).SetBool(SQ_IsFalse(R(ARG1))); NEXT; }
  CASE(BNOT) {
    if (R(ARG1)._type != OT_INTEGER) {
      SAVE();
      Raise_Error("attempt to perform a bitwise op on a %s", GetTypeName(R(ARG1)._type));
      THROW();
    }
    R(ARG0).SetInt(~_integer(R(ARG1)));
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
    if (fn._type == OT_CLOSURE && !ci->_generator && !_closure(fn)->proto()->_bgenerator) {
      SAVE();
      SQObjectPtr clo = fn;
      SQInteger nargs = ARG2;
      if (_openouters) CloseOuters(_stackbase);
      SQInteger oldtop = _top;
      for (SQInteger k = 0; k < nargs; k++) R(k) = std::move(R(ARG1 + 1 + k));
      ClearSlots(_stackbase + nargs, oldtop);
      SQClosure* c = _closure(clo);
      SQFunctionProto* f = c->proto();
      SQInteger newtop = _stackbase + f->_stacksize;
      if (f->_nparams == nargs && !f->_varparams && c->_env._type != OT_WEAKREF && newtop + 8 <= _stacksize) {
        // the common tail call: exact arguments, room on the stack; the frame is reused as is
        if (!Step()) THROW();
        SQObject old = ci->_closure;
        c->_uiRef++;
        ci->_closure._type = OT_CLOSURE;
        ci->_closure._unVal.pClosure = c;
        ci->_ntraps = 0;
        ci->_ip = f->_instructions.data();
        ci->_literals = f->_literals.data();
        ci->_outers = c->_outervalues.data();
        _top = newtop;
        __Release(old._type, old._unVal);  // may run release hooks: LOAD rereads the stack
      } else {
        bool root = ci->_root;
        if (!StartCall(c, ci->_target, nargs, _stackbase, true)) THROW();
        ci->_root = root;
      }
      LOAD();
      if (_hooked) goto call_hook;
      NEXT_SAFE;
    }
    goto do_call;  // other callees are called normally; a RETURN follows
  }
  CASE(CALL) {
  do_call:
    SQObjectPtr& fn = R(ARG1);
    SQInteger tgt = i->op == OP_TAILCALL ? ARG1 : ARG0;
    SAVE();
    if (fn._type == OT_CLOSURE) {
      SQClosure* c = _closure(fn);
      SQFunctionProto* f = c->proto();
      SQInteger newbase = _stackbase + ARG1 + 1;
      SQInteger newtop = newbase + f->_stacksize;
      if (f->_nparams == ARG2 && !f->_varparams && !f->_bgenerator && c->_env._type != OT_WEAKREF &&
          newtop + 8 <= _stacksize && _callsstack.size() < _callsstack.capacity() &&
          _callsstack.size() < (size_t)SQ_MAX_CALL_DEPTH) {
        // the common call: exact arguments, room on both stacks
        if (!Step()) THROW();
        c->_uiRef++;
        SQInteger prevtop = _top;
        ci = &_callsstack.push_unchecked();
        ci->_closure._type = OT_CLOSURE;
        ci->_closure._unVal.pClosure = c;
        ci->_prevtop = prevtop;
        ci->_stackbase = newbase;
        ci->_target = tgt == SQ_NOTARGET ? -1 : tgt;
        ip = f->_instructions.data();
        ci->_ip = ip;
        lits = ci->_literals = f->_literals.data();
        outers = ci->_outers = c->_outervalues.data();
        _stackbase = newbase;
        _top = newtop;
        base = _stack + newbase;
        if (_hooked) goto call_hook;
        NEXT;
      }
      if (!StartCall(c, tgt == SQ_NOTARGET ? -1 : tgt, ARG2, newbase, false)) THROW();
      LOAD();
      if (_hooked && ci->_closure._type == OT_CLOSURE && ci->_ip == f->_instructions.data()) goto call_hook;
      NEXT;
    }
    if (fn._type == OT_NATIVECLOSURE) {
      SQObjectPtr nc = fn, res;
      bool suspend;
      if (!CallNative(_nativeclosure(nc), ARG2, _stackbase + ARG1 + 1, res, suspend)) THROW();
      if (suspend) {
        if (_nnativecalls > 1 || this == _ss(this)->_rootvm) {
          Raise_Error("cannot suspend through native calls/metamethods");
          THROW();
        }
        _suspended = 1;
        _suspended_target = tgt == SQ_NOTARGET ? -1 : tgt;
        outres = res;
        return true;
      }
      REFRESH();
      if (tgt != SQ_NOTARGET) R(tgt) = std::move(res);
      NEXT_SAFE;
    }
    SQObjectPtr f = fn, res;
    if (!Call(f, ARG2, _stackbase + ARG1 + 1, res, false)) THROW();
    REFRESH();
    if (tgt != SQ_NOTARGET) R(tgt) = std::move(res);
    if (_ss(this)->GCDue()) goto collect;  // instances are made here
    NEXT_SAFE;
  }
  CASE(PREPCALL) CASE(PREPCALLK) {
    SQObjectPtr& selfr = R(ARG2);
    const SQObjectPtr& keyr = i->op == OP_PREPCALLK ? lits[ARG1] : R(ARG1);
    if (selfr._type == OT_INSTANCE) {
      SQInstance* inst = _instance(selfr);
      SQTable::Node* n = inst->_class->_members->GetNode(keyr);
      if (n) {
        SQObjectPtr self = selfr;
        if (MemberIsField(n->val)) SETREAL(R(ARG0), inst->_values[(size_t)MemberIdx(n->val)]);
        else SETREAL(R(ARG0), inst->_class->_methods[(size_t)MemberIdx(n->val)].val);
        R(ARG0 + 1) = std::move(self);
        NEXT_SAFE;
      }
    } else if (selfr._type == OT_TABLE) {
      SQTable::Node* n = _table(selfr)->GetNode(keyr);
      if (n) {
        SQObjectPtr self = selfr;
        SETREAL(R(ARG0), n->val);
        R(ARG0 + 1) = std::move(self);
        NEXT_SAFE;
      }
    } else if ((selfr._type == OT_ARRAY || selfr._type == OT_STRING) && keyr._type == OT_STRING) {
      // a method of the default delegate (push, len, ...): what Get finds for a named key
      const SQObjectPtr& dd = selfr._type == OT_ARRAY ? _ss(this)->_array_default_delegate
                                                      : _ss(this)->_string_default_delegate;
      SQTable::Node* n = dd._type == OT_TABLE ? _table(dd)->GetNode(keyr) : nullptr;
      if (n) {
        SQObjectPtr self = selfr;
        SETREAL(R(ARG0), n->val);
        R(ARG0 + 1) = std::move(self);
        NEXT_SAFE;
      }
    }
    SAVE();
    SQObjectPtr self = selfr, key = keyr, tmp;
    if (!GetOrRaise(self, key, tmp)) THROW();
    REFRESH();
    R(ARG0 + 1) = std::move(self);
    R(ARG0) = std::move(tmp);
    NEXT_SAFE;
  }
  CASE(RETURN) {
    if (_hooked && !_inhook) {
      SAVE();
      if (!CallDebugHook('r', _closure(ci->_closure)->proto()->GetLine(i))) THROW();
      REFRESH();
    }
    if (ci->_generator) ci->_generator->Kill();
    if (ci->_ntraps > 0) _etraps.resize(_etraps.size() - (size_t)ci->_ntraps);
    if (_openouters) CloseOuters(_stackbase);
    // the frame dies: its register can give the value away (outers are closed already)
    SQObjectPtr res;
    if (ARG0 != SQ_NOTARGET) res = std::move(R(ARG1));
    bool root = ci->_root;
    SQInteger target = ci->_target;
    if (root) {
      LeaveFrame();
      outres = std::move(res);
      return true;
    }
    {
      // leave the frame (as LeaveFrame does) and continue in the caller
      SQInteger prevtop = ci->_prevtop;
      SQInteger oldtop = _top;
      SQInteger from = ci->_stackbase < prevtop ? ci->_stackbase : prevtop;
      SQObject cl = ci->_closure;
      if (ci->_genref._type != OT_NULL) ((SQObjectPtr*)&ci->_genref)->Null();
      _callsstack.pop_back();
      ci = &_callsstack.back();
      _stackbase = ci->_stackbase;
      ClearSlots(from, oldtop);
      _top = prevtop;
      __Release(cl._type, cl._unVal);
    }
    LOAD();
    if (target >= 0) R(target) = std::move(res);
    NEXT_SAFE;
  }
  CASE(YIELD) {
    SAVE();
    SQGenerator* g = ci->_generator;
    if (!g) {
      Raise_Error("cannot yield from a function that is not a generator");
      THROW();
    }
    SQObjectPtr res;
    if (ARG0 != SQ_NOTARGET) res = R(ARG1);
    Yield(g, res);
    bool root = ci->_root;
    SQInteger target = ci->_target;
    LeaveFrame();
    if (root) {
      outres = std::move(res);
      return true;
    }
    LOAD();
    if (target >= 0) R(target) = std::move(res);
    NEXT_SAFE;
  }
  CASE(NEWTABLE) {
    R(ARG0) = SQObjectPtr(SQTable::Create(_ss(this), ARG1));
    if (_ss(this)->GCDue()) goto collect;
    NEXT;
  }
  CASE(NEWARRAY) {
    SQArray* a = SQArray::Create(_ss(this), 0);
    a->_values.reserve((size_t)ARG1);
    R(ARG0) = SQObjectPtr(a);
    if (_ss(this)->GCDue()) goto collect;
    NEXT;
  }
  CASE(APPEND) { _array(R(ARG0))->_values.push_back(R(ARG1)); NEXT; }
  CASE(CLOSURE) {
    SQClosure* cur = _closure(ci->_closure);
    SQFunctionProto* fp = _funcproto(cur->proto()->_functions[(size_t)ARG1]);
    SQClosure* c = SQClosure::Create(_ss(this), fp, cur->_root);
    SQObjectPtr cp(c);
    for (size_t n = 0; n < fp->_outervalues.size(); n++) {
      const SQOuterVar& ov = fp->_outervalues[n];
      if (ov._type == otLOCAL) c->_outervalues[n] = SQObjectPtr(FindOuter(_stackbase + ov._src));
      else c->_outervalues[n] = cur->_outervalues[(size_t)ov._src];
    }
    for (size_t n = 0; n < fp->_defaultparams.size(); n++) c->_defaultparams[n] = R(fp->_defaultparams[n]);
    R(ARG0) = std::move(cp);
    if (_ss(this)->GCDue()) goto collect;
    NEXT_SAFE;
  }
  CASE(CLASS) {
    SAVE();
    SQClass* bc = nullptr;
    if (ARG1 != -1) {
      SQObjectPtr& b = R(ARG1);
      if (b._type != OT_CLASS) {
        Raise_Error("trying to inherit from a %s", GetTypeName(b._type));
        THROW();
      }
      bc = _class(b);
    }
    SQObjectPtr attrs;
    if (ARG2 != SQ_NOTARGET) attrs = R(ARG2);
    SQObjectPtr cls(SQClass::Create(_ss(this), bc));
    _class(cls)->_attributes = attrs;
    if (bc && !bc->_metamethods[MT_INHERITED].IsNull()) {
      SQObjectPtr mm = bc->_metamethods[MT_INHERITED], r;
      if (!CallMeta2(mm, cls, attrs, r)) THROW();
      REFRESH();
    }
    R(ARG0) = std::move(cls);
    NEXT_SAFE;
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
    SAVE();
    SQObjectPtr o1 = cont, o2 = R(ARG2), o3 = R(ARG2 + 1), o4 = R(ARG2 + 2);
    bool finished;
    if (!FOREACH_OP(o1, o2, o3, o4, finished)) THROW();
    REFRESH();
    if (finished) { JUMP(ARG1); NEXT_SAFE; }
    R(ARG2) = std::move(o2);
    R(ARG2 + 1) = std::move(o3);
    R(ARG2 + 2) = std::move(o4);
    NEXT_SAFE;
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
  CASE(CLONE) {
    SAVE();
    SQObjectPtr o = R(ARG1), res;
    if (!Clone(o, res)) THROW();
    REFRESH();
    R(ARG0) = std::move(res);
    NEXT_SAFE;
  }
  CASE(RESUME) {
    SAVE();
    SQObjectPtr o = R(ARG1);
    if (o._type != OT_GENERATOR) {
      Raise_Error("trying to resume a '%s',only genenerator can be resumed", GetTypeName(o._type));
      THROW();
    }
    SQGenerator* g = _generator(o);
    if (g->_state == eDead) { Raise_Error("resuming dead generator"); THROW(); }
    if (g->_state == eRunning) { Raise_Error("resuming active generator"); THROW(); }
    // the generator runs in this loop, so it may suspend the thread
    if (!PushGeneratorFrame(g, _top, ARG0)) THROW();
    LOAD();
    NEXT_SAFE;
  }
  CASE(GETBASE) {
    SQClass* b = _closure(ci->_closure)->_base;
    if (b) R(ARG0) = SQObjectPtr(b);
    else R(ARG0).Null();
    NEXT;
  }
  CASE(LINE) {
    if (_hooked && !_inhook) {
      SAVE();
      if (!CallDebugHook('l', ARG1)) THROW();
      REFRESH();
    }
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
    SAVE();
    SQFunctionProto* fp = _closure(ci->_closure)->proto();
    if (!CallDebugHook('c', fp->_lineinfos.empty() ? 0 : fp->_lineinfos[0]._line)) THROW();
    REFRESH();
  }
  NEXT;

exception:
  SAVE();
  if (!HandleError(raiseerror)) return false;
  LOAD();
  NEXT;
}
