// The virtual machine: one per thread, sharing an SQSharedState.
#pragma once
#include <vector>
#include "sqobject.h"
#include "sqstate.h"
#include "sqclosure.h"
#include "sqarray.h"
#include "sqcallstack.h"

#define SQ_SUSPEND_FLAG -666
#define SQ_MAX_NATIVE_NESTING 200
#define SQ_MAX_CALL_DEPTH 200000
// The error handler may go this many frames and native nestings past the two limits above,
// so that it also runs for the error that reached one of them ("stack overflow").
#define SQ_ERROR_HANDLER_HEADROOM 16
#define SQ_MAX_ARRAY_SIZE (1 << 26)  // elements; larger requests fail as out of memory

// A call frame. Trivial, so pushing one costs only the stores of its fields: every push
// sets all of them (Reset, or the loop's own fast path).
struct SQCallInfo {
  const SQInstruction* _ip;   // next instruction
  SQObject _closure;          // closure or native closure (owned)
  SQObject _genref;           // the running generator (owned), or null
  const SQObjectPtr* _literals;  // cached from the closure for the loop
  const SQObjectPtr* _outers;
  SQInteger _stackbase;  // absolute index of 'this'
  SQInteger _prevtop;    // caller's top
  SQInteger _target;     // caller register for the result, -1: none
  SQInteger _ntraps;
  bool _root;    // first frame of an Execute invocation
  bool _native;
  void Reset() {
    _ip = nullptr;
    _closure._type = _genref._type = OT_NULL;
    _closure._unVal.raw = _genref._unVal.raw = 0;
    _literals = _outers = nullptr;
    _stackbase = _prevtop = _ntraps = 0;
    _target = -1;
    _root = _native = false;
  }
  SQGenerator* Generator() const { return _genref._unVal.pGenerator; }  // null when none
};

enum SQExecType { ET_CALL, ET_RESUME_GENERATOR, ET_RESUME_VM };

struct SQVMTrap {
  SQInteger _ci;  // call depth of the frame that pushed it
  SQInteger _stackbase;
  const SQInstruction* _ip;
  SQInteger _target;
};

struct SQVM : public SQCollectable {
  SQObjectPtr* _stack = nullptr;
  SQInteger _stacksize = 0;
  SQInteger _top = 0;
  SQInteger _stackbase = 0;
  SQFrameStack<SQCallInfo> _callsstack;
  SQCallInfo* ci = nullptr;  // current frame or null
  std::vector<SQVMTrap> _etraps;
  SQOuter* _openouters = nullptr;
  SQObjectPtr _roottable;
  SQObjectPtr _lasterror;
  SQObjectPtr _errorhandler;
  SQObjectPtr _debughook;
  SQDEBUGHOOK _nativedebughook = nullptr;
  bool _budgeted = false;     // the shared state has a step budget (copied here for the loop)
  bool _hooked = false;       // a debug hook is set: the loop reports calls, returns, lines
  bool _plaincalls = true;    // neither: calls take the loop's short path (UpdatePlainCalls)
  void UpdatePlainCalls() { _plaincalls = !_budgeted && !_hooked; }
  bool _inhook = false;       // the hook is running: no events for its own code
  bool _hookthrew = false;    // the native hook called sq_throwerror/sq_throwobject
  bool _pendingcallhook = false;  // Execute entered a frame: report 'c' when the loop starts
  SQUserPointer _foreignptr = nullptr;
  SQRELEASEHOOK _releasehook = nullptr;
  SQInteger _nnativecalls = 0;  // nested Execute invocations
  SQInteger _nsuppress = 0;     // nesting of calls made without raising errors
  SQInteger _suspended = 0;
  SQInteger _suspended_target = -1;
  bool _error_notified = false;
  bool _metaerror = false;
  bool _cmpfailed = false;  // the last sq_cmp raised an error  // the last failed Get failed inside a metamethod
  bool _inerrorhandler = false;  // CallErrorHandler is running the handler

  SQVM(SQSharedState* ss);
  ~SQVM() override;
  void Release() override;
  void Traverse(GCVisitor& v) override;
  void Finalize() override;
  bool Init(SQVM* friendvm, SQInteger stacksize);

  // stack helpers (absolute indices)
  void EnsureStack(SQInteger n);  // room for n more slots above _top
  void GrowStack(SQInteger needed);
  void Push(const SQObject& o) {
    if (_top >= _stacksize) GrowStack(_top + 1);
    _stack[_top++] = o;
  }
  // Room checked by the caller; takes the value's reference.
  void PushMoved(SQObjectPtr& o) {
    SQObjectPtr& slot = _stack[_top++];
    slot = std::move(o);
  }
  void Pop() { _stack[--_top].Null(); }
  void Pop(SQInteger n) { for (SQInteger i = 0; i < n; i++) _stack[--_top].Null(); }
  SQObjectPtr& Top() { return _stack[_top - 1]; }
  SQObjectPtr& GetUp(SQInteger n) { return _stack[_top + n]; }
  SQObjectPtr& GetAt(SQInteger n) { return _stack[n]; }

  // errors: set _lasterror and return false
  bool Raise_Error(const char* fmt, ...);
  bool Raise_ErrorObj(const SQObjectPtr& o) { _lasterror = o; return false; }
  // "out of memory": allocates nothing.
  bool Raise_OutOfMemory() { _lasterror = _ss(this)->_outofmemorytext; return false; }
  bool Raise_IdxError(const SQObject& key);
  bool Raise_CompareError(const SQObject& a, const SQObject& b);
  bool Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type);
  SQString* PrintObjVal(const SQObject& o);

  // calls
  bool Call(const SQObjectPtr& closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres,
            bool raiseerror);
  bool Execute(const SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
               bool raiseerror, SQExecType et = ET_CALL);
  // A script closure called from native code (an Execute invocation of its own).
  bool CallScript(SQClosure* c, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres, bool raiseerror);
  bool CallValues(SQClosure* c, const SQObject* values, SQInteger n, SQObjectPtr& res);
  bool Run(SQObjectPtr& outres, bool raiseerror);
  bool RunLoop(SQObjectPtr& outres, bool raiseerror);
  bool HandleError(bool raiseerror);
  SQObjectPtr _genresult;  // generator made by a root-level call of a generator function
  // Charges one step of the budget (when set); false, with the error raised, when none is left.
  // Charges one step of the budget (when set); false, with the error raised, when none is
  // left or the VM is interrupted.
  bool Step() { return !(_budgeted || Interrupted()) || ChargeStep(); }
  bool ChargeStep();
  bool Interrupted() const { return _sharedstate->_interrupted.load(std::memory_order_relaxed); }
  // Whether a try may still catch an error: not once the VM is interrupted or its budget spent.
  bool TrapsCatch() const { return !Interrupted() && !(_budgeted && _sharedstate->_stepsleft <= 0); }
  bool StartCall(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall);
  bool EnterPlainFrame(SQClosure* c, SQInteger nargs, SQInteger stackbase);
  bool CallNative(SQNativeClosure* nclosure, SQInteger nargs, SQInteger newbase, SQObjectPtr& retval,
                  bool& suspend);
  bool CallMetaMethod(const SQObjectPtr& closure, SQInteger nparams, SQObjectPtr& outres);
  bool CallMeta1(const SQObjectPtr& mm, const SQObjectPtr& self, SQObjectPtr& outres);
  bool CallMeta2(const SQObjectPtr& mm, const SQObjectPtr& self, const SQObject& a, SQObjectPtr& outres);
  bool CallMeta3(const SQObjectPtr& mm, const SQObjectPtr& self, const SQObject& a, const SQObject& b,
                 SQObjectPtr& outres);
  void CallErrorHandler(const SQObjectPtr& e);
  // Whether count (of frames or native nestings) is at its limit: past the headroom while
  // the error handler runs. Checked only once count has reached the limit itself.
  bool AtLimit(size_t count, size_t limit) const {
    return count >= limit && (!_inerrorhandler || count >= limit + SQ_ERROR_HANDLER_HEADROOM);
  }
  // Reports event 'c', 'r' or 'l' of the running closure frame; false if the hook raised.
  bool CallDebugHook(SQInteger type, SQInteger line);
  void SetDebugHook(const SQObjectPtr& hook, SQDEBUGHOOK native) {
    _debughook = hook;
    _nativedebughook = native;
    _hooked = native != nullptr || !_debughook.IsNull();
    UpdatePlainCalls();
  }
  bool EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall);
  void LeaveFrame();
  void BeginLeaveFrame();
  void ClearSlots(SQInteger from, SQInteger to);
  void ReserveFrame();
  // inline, for sqvm_run.cpp only
  void PushScriptFrame(SQClosure* c, SQInteger newbase, SQInteger newtop, SQInteger target);
  void PopPlainFrame();
  void PopPlainFrameToCaller();
  bool RunIntrinsic(const SQNativeClosure* nc, SQInteger fn, SQInteger nargs, SQInteger tgt);
  // Some outer still points at a register of the frame at stackbase (the open outers are
  // kept in decreasing stack order).
  bool OpenOutersIn(SQInteger stackbase) const { return _openouters && _openouters->_idx >= stackbase; }

  // The general cases of the loop's instructions (sqvm_slowpaths.cpp). Registers are frame
  // relative; false with the error raised.
  bool OpGet(SQInteger dst, const SQObject& self, const SQObject& key);
  bool OpSet(SQInteger dst, const SQObject& self, const SQObject& key, SQInteger src);
  bool OpNameGet(SQInteger dst, const SQObject& key);
  bool OpNameSet(SQInteger dst, const SQObject& key, SQInteger src);
  bool OpNewSlot(const SQInstruction& i);
  bool OpNewMember(const SQInstruction& i);
  bool OpDelete(const SQInstruction& i);
  bool OpArith(SQInteger op, SQInteger dst, const SQObject& a, const SQObject& b);
  bool OpBitwise(const SQInstruction& i);
  bool OpCompare(SQInteger op, SQInteger a, SQInteger b, bool& res);
  bool OpCompareInt(SQInteger op, SQInteger a, SQInteger imm, bool& res);  // register a with imm
  bool OpUnary(const SQInstruction& i);  // CMP3 EXISTS INSTANCEOF TYPEOF NEG BNOT CLONE
  bool OpPrepCall(const SQInstruction& i, const SQObject& key);
  enum NativeCallResult { kNativeFailed, kNativeReturned, kNativeSuspended };
  NativeCallResult OpCallNative(SQInteger fn, SQInteger nargs, SQInteger tgt, SQObjectPtr& outres);
  bool OpCallOther(SQInteger fn, SQInteger nargs, SQInteger tgt);
  bool OpTailCall(const SQInstruction& i);
  bool OpForeach(const SQInstruction& i, bool& finished);
  bool OpClosure(const SQInstruction& i);
  bool OpClass(const SQInstruction& i);
  bool OpResume(const SQInstruction& i);
  bool OpYield(const SQInstruction& i, SQObjectPtr& outres, bool& root);
  bool OpReturnHooked(const SQInstruction* i);
  bool Resume(SQGenerator* g, SQObjectPtr& dest);
  bool PushGeneratorFrame(SQGenerator* g, SQInteger base, SQInteger target);
  bool Yield(SQGenerator* g, const SQObjectPtr& val);
  bool CreateGenerator(SQClosure* closure, SQInteger stackbase, SQInteger nargs, SQObjectPtr& out);

  // outers
  SQOuter* FindOuter(SQInteger stackidx);
  void CloseOuters(SQInteger fromidx);
  void RelocateOuters();

  // object protocol
  bool Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw, bool rooted);
  // Get with delegation and metamethods for the index opcodes; on a miss raises the index
  // error unless a metamethod already raised one. self and key must not live on the stack.
  bool GetOrRaise(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest) {
    if (Get(self, key, dest, false, false)) return true;
    if (!_metaerror) Raise_IdxError(key);
    _metaerror = false;
    return false;
  }
  bool GetDefault(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest);
  bool Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool raw);
  bool NewSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic);
  bool NewSlotA(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                const SQObjectPtr& attrs, bool bstatic, bool raw);
  bool DeleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& res);
  bool Clone(const SQObjectPtr& self, SQObjectPtr& target);
  bool FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4, bool& finished);
  int FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest);
  int FallBackSet(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val);

  // operators
  bool ArithMetaMethod(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, SQObjectPtr& dest);
  bool ARITH_OP(SQInteger op, SQObjectPtr& dest, const SQObjectPtr& o1, const SQObjectPtr& o2);
  bool BW_OP(SQInteger op, SQObjectPtr& dest, const SQObjectPtr& o1, const SQObjectPtr& o2);
  bool NEG_OP(SQObjectPtr& dest, const SQObjectPtr& o);
  bool ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& res);
  bool CMP_OP(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res);
  static bool IsEqual(const SQObject& o1, const SQObject& o2);
  bool StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest);
  bool ConcatText(const SQObjectPtr& o, char* buf, SQObjectPtr& hold, const char*& text, SQInteger& len);
  bool ToString(const SQObjectPtr& o, SQObjectPtr& res);
  bool TypeOf(const SQObjectPtr& obj, SQObjectPtr& dest);
  bool InstanceOf(const SQObjectPtr& cls, const SQObjectPtr& inst, bool& res);
  bool In(const SQObjectPtr& key, const SQObjectPtr& obj, bool& res);

  SQObjectPtr& RootOf(const SQCallInfo* c);
};

// Room for one more frame; the frames may move, so ci is pointed at the current one again.
// The capacity stops at the call depth limit, so the loop's fast call checks one bound (the
// error handler gets the headroom above it, taken back when it returns).
inline void SQVM::ReserveFrame() {
  if (_callsstack.size() < _callsstack.capacity()) return;
  size_t n = _callsstack.size() * 2 + 16;
  const size_t limit = SQ_MAX_CALL_DEPTH + (_inerrorhandler ? SQ_ERROR_HANDLER_HEADROOM : 0);
  if (n > limit) n = limit;
  if (n <= _callsstack.size()) return;  // at the limit: the caller raises the overflow
  _callsstack.reserve(n);
  if (ci) ci = &_callsstack.back();
}

// Releases the references held in stack slots [from, to). Slots holding no reference keep
// their stale value: nothing reads a register before writing it, and the collector looks at
// references only. A release may run a hook that moves the stack, so the slot is found again
// after each.
inline void SQVM::ClearSlots(SQInteger from, SQInteger to) {
  const SQObjectPtr* stack = _stack;
  for (SQInteger k = from; k < to; k++) {
    if (!ISREFCOUNTED(stack[k]._type)) continue;
    _stack[k].Null();
    stack = _stack;
  }
}

// Text of values without _tostring: numbers, bools, null and "(type : address)". The text
// forms write at most kPlainTextSize bytes and return the length.
constexpr size_t kPlainTextSize = 64;
SQString* SQ_ToStringPlain(SQSharedState* ss, const SQObject& o);
SQInteger SQ_PlainText(const SQObject& o, char* buf);  // not for strings
SQInteger SQ_IntegerText(SQInteger i, char* buf);
void SQ_FloatToString(SQFloat f, char* buf, size_t n);
