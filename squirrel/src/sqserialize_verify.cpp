/*
 * Checks a function's tables and bytecode before the VM relies on them. SQ_VerifyProto runs one
 * Verifier per function, parents before the functions nested in them. A run goes from header to
 * debug info, nested functions, single operands and finally control flow; later stages use bounds
 * proven by earlier ones, so the order matters. Operand checks come from kRules, with CheckSpecial
 * for limits that involve several fields. The flow stage follows reachable paths with a worklist,
 * tracking traps and the registers known to hold arrays. The first failure ends the check and
 * leaves its message in err.
 */
#include "sqserialize_verify.h"
#include <cstdio>
#include <vector>

namespace {

// How the VM uses an operand field.
enum Operand : uint8_t {
  kIgnored,  // not read
  kImm,      // any value
  kReg,      // register read
  kRegOpt,   // register read, or 0xFF for none
  kDst,      // register written
  kDstOpt,   // register written, or 0xFF for none
  kLit,      // literal index
  kOuter,    // outer index
  kFunc,     // nested function index
  kJump,     // offset from the next instruction to a target inside the code
  kSpecial,  // checked by CheckSpecial
};

// One row says how each of the four operand fields is used, which drives both the range checks and
// the tracking of overwritten registers.
struct OpRule {
  SQOpcode op;
  Operand a0, a1, a2, a3;
};

// Rows must follow the order of SQ_OPCODES, because RuleFor indexes by opcode. A new opcode needs
// its row at the same position, plus a case in CheckSpecial if it uses kSpecial, in Written if it
// writes more than a0, and in CheckFlow if it ends a path or changes the traps.
const OpRule kRules[] = {
    {OP_LOAD, kDst, kLit, kIgnored, kIgnored},
    {OP_LOADINT, kDst, kImm, kIgnored, kIgnored},
    {OP_LOADFLOAT, kDst, kImm, kIgnored, kIgnored},
    {OP_LOADNULLS, kDst, kSpecial, kIgnored, kIgnored},
    {OP_LOADBOOL, kDst, kImm, kIgnored, kIgnored},
    {OP_LOADROOT, kDst, kIgnored, kIgnored, kIgnored},
    {OP_MOVE, kDst, kReg, kIgnored, kIgnored},
    {OP_GETOUTER, kDst, kOuter, kIgnored, kIgnored},
    {OP_SETOUTER, kDstOpt, kOuter, kReg, kIgnored},
    {OP_GETK, kDst, kLit, kReg, kIgnored},
    {OP_GET, kDst, kReg, kReg, kIgnored},
    {OP_SETK, kDstOpt, kLit, kReg, kReg},
    {OP_SET, kDstOpt, kReg, kReg, kReg},
    {OP_NAMEGET, kDst, kLit, kIgnored, kIgnored},
    {OP_NAMESET, kDstOpt, kLit, kReg, kIgnored},
    {OP_NEWSLOT, kDstOpt, kReg, kReg, kReg},
    {OP_NEWMEMBER, kSpecial, kReg, kReg, kReg},
    {OP_DELETE, kDst, kReg, kReg, kIgnored},
    {OP_ADD, kDst, kReg, kReg, kIgnored},
    {OP_SUB, kDst, kReg, kReg, kIgnored},
    {OP_MUL, kDst, kReg, kReg, kIgnored},
    {OP_DIV, kDst, kReg, kReg, kIgnored},
    {OP_MOD, kDst, kReg, kReg, kIgnored},
    {OP_ADDI, kDst, kImm, kReg, kIgnored},
    {OP_BAND, kDst, kReg, kReg, kIgnored},
    {OP_BOR, kDst, kReg, kReg, kIgnored},
    {OP_BXOR, kDst, kReg, kReg, kIgnored},
    {OP_SHL, kDst, kReg, kReg, kIgnored},
    {OP_SHR, kDst, kReg, kReg, kIgnored},
    {OP_USHR, kDst, kReg, kReg, kIgnored},
    {OP_EQ, kDst, kReg, kReg, kIgnored},
    {OP_NE, kDst, kReg, kReg, kIgnored},
    {OP_LT, kDst, kReg, kReg, kIgnored},
    {OP_LE, kDst, kReg, kReg, kIgnored},
    {OP_GT, kDst, kReg, kReg, kIgnored},
    {OP_GE, kDst, kReg, kReg, kIgnored},
    {OP_CMP3, kDst, kReg, kReg, kIgnored},
    {OP_EXISTS, kDst, kReg, kReg, kIgnored},
    {OP_INSTANCEOF, kDst, kReg, kReg, kIgnored},
    {OP_TYPEOF, kDst, kReg, kIgnored, kIgnored},
    {OP_NEG, kDst, kReg, kIgnored, kIgnored},
    {OP_NOT, kDst, kReg, kIgnored, kIgnored},
    {OP_BNOT, kDst, kReg, kIgnored, kIgnored},
    {OP_JMP, kIgnored, kJump, kIgnored, kIgnored},
    {OP_JZ, kReg, kJump, kIgnored, kIgnored},
    {OP_JNZ, kReg, kJump, kIgnored, kIgnored},
    {OP_JLT, kIgnored, kJump, kReg, kReg},
    {OP_JLE, kIgnored, kJump, kReg, kReg},
    {OP_CALL, kDstOpt, kReg, kSpecial, kIgnored},
    {OP_TAILCALL, kIgnored, kReg, kSpecial, kIgnored},
    {OP_PREPCALL, kSpecial, kReg, kReg, kIgnored},
    {OP_PREPCALLK, kSpecial, kLit, kReg, kIgnored},
    {OP_RETURN, kSpecial, kSpecial, kIgnored, kIgnored},
    {OP_YIELD, kDstOpt, kSpecial, kIgnored, kIgnored},
    {OP_NEWTABLE, kDst, kSpecial, kIgnored, kIgnored},
    {OP_NEWARRAY, kDst, kSpecial, kIgnored, kIgnored},
    {OP_APPEND, kReg, kReg, kIgnored, kIgnored},
    {OP_CLOSURE, kDst, kFunc, kIgnored, kIgnored},
    {OP_CLASS, kDst, kSpecial, kRegOpt, kIgnored},
    {OP_CLOSE, kIgnored, kSpecial, kIgnored, kIgnored},
    {OP_FOREACH, kReg, kJump, kSpecial, kIgnored},
    {OP_THROW, kIgnored, kReg, kIgnored, kIgnored},
    {OP_PUSHTRAP, kSpecial, kJump, kIgnored, kIgnored},
    {OP_POPTRAP, kIgnored, kSpecial, kIgnored, kIgnored},
    {OP_CLONE, kDst, kReg, kIgnored, kIgnored},
    {OP_RESUME, kDst, kReg, kIgnored, kIgnored},
    {OP_GETBASE, kDst, kIgnored, kIgnored, kIgnored},
    {OP_LINE, kIgnored, kIgnored, kIgnored, kIgnored},
    {OP_JGT, kIgnored, kJump, kReg, kReg},
    {OP_JGE, kIgnored, kJump, kReg, kReg},
    {OP_JEQ, kIgnored, kJump, kReg, kReg},
    {OP_JNE, kIgnored, kJump, kReg, kReg},
    {OP_JLTI, kIgnored, kJump, kReg, kImm},
    {OP_JLEI, kIgnored, kJump, kReg, kImm},
    {OP_JGTI, kIgnored, kJump, kReg, kImm},
    {OP_JGEI, kIgnored, kJump, kReg, kImm},
    {OP_JEQI, kIgnored, kJump, kReg, kImm},
    {OP_JNEI, kIgnored, kJump, kReg, kImm},
};
static_assert(sizeof(kRules) / sizeof(kRules[0]) == OP__COUNT, "one rule per opcode");

const OpRule* RuleFor(uint8_t op) {
  // the table is in opcode order; a rule out of place would check the wrong operands
  static const bool ordered = [] {
    for (size_t i = 0; i < OP__COUNT; i++)
      if (kRules[i].op != (SQOpcode)i) return false;
    return true;
  }();
  // One misplaced row makes every lookup return null, so CheckOperands rejects all code rather
  // than testing it against the wrong rules.
  if (!ordered || op >= OP__COUNT) return nullptr;
  return &kRules[op];
}

// One bit per register.
struct RegSet {
  uint64_t w[4] = {0, 0, 0, 0};
  // Register 70 is bit 6 of word 1, as 70 >> 6 is 1 and 70 & 63 is 6. The four words cover 0 to
  // 255, so r must be bounded before it gets here.
  void Set(SQInteger r) { w[r >> 6] |= 1ull << (r & 63); }
  void Clear(SQInteger r) { w[r >> 6] &= ~(1ull << (r & 63)); }
  bool Has(SQInteger r) const { return (w[r >> 6] >> (r & 63)) & 1; }
  void ClearFrom(SQInteger r) {
    for (SQInteger k = r; k < 256; k++) Clear(k);
  }
  void Remove(const RegSet& o) {
    for (int k = 0; k < 4; k++) w[k] &= ~o.w[k];
  }
  // Adds the registers of o; returns whether this set changed.
  bool Unite(const RegSet& o) {
    bool changed = false;
    for (int k = 0; k < 4; k++) {
      uint64_t n = w[k] | o.w[k];
      if (n != w[k]) { w[k] = n; changed = true; }
    }
    return changed;
  }
  // Keeps the registers in both; returns whether this set changed.
  bool Intersect(const RegSet& o) {
    bool changed = false;
    for (int k = 0; k < 4; k++) {
      uint64_t n = w[k] & o.w[k];
      if (n != w[k]) { w[k] = n; changed = true; }
    }
    return changed;
  }
};

class Verifier {
 public:
  Verifier(const SQFunctionProto* p, std::string& err) : _p(p), _err(err) {}

  // The header comes first because the other stages use its stack size and its promise of at least
  // one instruction. Flow comes last because it uses operands as indexes without testing them
  // again.
  bool Run(SQInteger depth) {
    return CheckHeader(depth) && CheckDebugInfo() && CheckNested() && CheckOperands() && CheckFlow();
  }

 private:
  const SQFunctionProto* _p;
  std::string& _err;

  SQInteger NCode() const { return (SQInteger)_p->_instructions.size(); }
  SQInteger Stack() const { return _p->_stacksize; }
  bool IsReg(SQInteger r) const { return r >= 0 && r < Stack(); }

  // The casts match %d whatever the width of SQInteger. Formats take up to two numbers, and
  // surplus arguments are ignored.
  bool Fail(const char* fmt, SQInteger a = 0, SQInteger b = 0) {
    char buf[160];
    snprintf(buf, sizeof(buf), fmt, (int)a, (int)b);
    _err = buf;
    return false;
  }

  bool CheckHeader(SQInteger depth) {
    if (depth > kStreamMaxNesting) return Fail("functions nested deeper than %d levels", kStreamMaxNesting);
    if (Stack() < 1 || Stack() > kStreamMaxStack) return Fail("stack size %d out of range", Stack());
    // The receiver counts as a parameter, hence the minimum of 1, and variable parameters occupy
    // one more register: 3 parameters with varparams need a stack of at least 4.
    if (_p->_nparams < 1 || _p->_nparams + (_p->_varparams ? 1 : 0) > Stack())
      return Fail("parameter count %d does not fit the stack", _p->_nparams);
    if ((SQInteger)_p->_parameters.size() > _p->_nparams + 2)
      return Fail("%d parameter names for %d parameters", (SQInteger)_p->_parameters.size(), _p->_nparams);
    // One fewer than the parameters, since the receiver takes no default value.
    if ((SQInteger)_p->_defaultparams.size() > _p->_nparams - 1)
      return Fail("%d default values for %d parameters", (SQInteger)_p->_defaultparams.size(), _p->_nparams);
    if (_p->_instructions.empty()) return Fail("function without code");
    if (!IsNameOrNull(_p->_name) || !IsNameOrNull(_p->_sourcename)) return Fail("function or source name is not a string");
    for (const SQObjectPtr& n : _p->_parameters)
      if (n._type != OT_STRING) return Fail("parameter name is not a string");
    for (const SQObjectPtr& l : _p->_literals)
      if (!SQ_IsStreamValue(l)) return Fail("literal of a kind streams cannot hold");
    for (const SQOuterVar& o : _p->_outervalues) {
      if (o._name._type != OT_STRING) return Fail("outer name is not a string");
      if (o._type != otLOCAL && o._type != otOUTER) return Fail("outer of unknown kind");
    }
    return true;
  }

  static bool IsNameOrNull(const SQObjectPtr& o) { return o._type == OT_STRING || o._type == OT_NULL; }

  bool CheckDebugInfo() {
    for (const SQLocalVarInfo& l : _p->_localvarinfos) {
      if (l._name._type != OT_STRING) return Fail("local name is not a string");
      if (!IsReg(l._pos)) return Fail("local in register %d outside the stack", l._pos);
      // A scope may touch the position just past the code, and an end of -1 is accepted as well.
      // With 10 instructions, starts range from 0 to 10 and ends from -1 to 10.
      if (l._start_op < 0 || l._start_op > NCode() || l._end_op < -1 || l._end_op > NCode())
        return Fail("local scope %d..%d outside the code", l._start_op, l._end_op);
    }
    SQInteger lastop = 0;
    for (const SQLineInfo& li : _p->_lineinfos) {
      // Several entries may name the same instruction, but they may not go backwards.
      if (li._op < lastop || li._op > NCode()) return Fail("line entry for instruction %d out of order", li._op);
      lastop = li._op;
    }
    return true;
  }

  // Nested functions take outers and default values from this function's frame.
  bool CheckNested() {
    for (const SQObjectPtr& fo : _p->_functions) {
      // Comes before the cast below, and the recursion in SQ_VerifyProto depends on it too.
      if (fo._type != OT_FUNCPROTO) return Fail("nested function is not a function");
      const SQFunctionProto* f = _funcproto(fo);
      for (const SQOuterVar& o : f->_outervalues) {
        // An otLOCAL source is a register of this frame; the other kind is an index into this
        // function's own outers, so each has a different limit.
        if (o._type == otLOCAL) {
          if (!IsReg(o._src)) return Fail("outer taken from register %d outside the stack", o._src);
        } else if (o._src < 0 || o._src >= (SQInteger)_p->_outervalues.size()) {
          return Fail("outer taken from missing outer %d", o._src);
        }
      }
      for (SQInteger r : f->_defaultparams)
        if (!IsReg(r)) return Fail("default value taken from register %d outside the stack", r);
    }
    return true;
  }

  bool CheckOperand(Operand kind, SQInteger val, SQInteger pc) {
    switch (kind) {
      case kIgnored:
      case kImm:
      case kSpecial: return true;
      case kReg:
      case kDst: return IsReg(val);
      case kRegOpt:
      case kDstOpt: return val == SQ_NOTARGET || IsReg(val);
      case kLit: return val >= 0 && val < (SQInteger)_p->_literals.size();
      case kOuter: return val >= 0 && val < (SQInteger)_p->_outervalues.size();
      case kFunc: return val >= 0 && val < (SQInteger)_p->_functions.size();
      case kJump: {
        // Counted from the following instruction, in 64 bits so that a large offset cannot wrap.
        // At pc 10 of 20 instructions, -11 reaches instruction 0 and 8 reaches the last, while 9
        // gives 20 and fails.
        int64_t t = (int64_t)pc + 1 + val;
        return t >= 0 && t < NCode();
      }
    }
    return false;
  }

  // Holds the limits one operand kind cannot express, such as runs of registers or flags that give
  // another field its meaning.
  bool CheckSpecial(const SQInstruction& i) {
    const SQInteger a0 = i._arg0, a1 = i._arg1, a2 = i._arg2;
    switch (i.op) {
      case OP_LOADNULLS: return a1 >= 1 && (int64_t)a0 + a1 <= Stack();
      // Flag values go up to 3. Bit 0 says attributes sit in the register below a2, so a2 = 0 is
      // refused when that bit is set.
      case OP_NEWMEMBER: return a0 <= 3 && (!(a0 & 1) || (a2 >= 1 && IsReg(a2 - 1)));
      case OP_CALL:
      // The function is in a1 and its arguments in a1+1 to a1+a2, so the sum must itself be a
      // register: a1 = 4 with a2 = 3 needs a stack of at least 8.
      case OP_TAILCALL: return a2 >= 1 && (int64_t)a1 + a2 < Stack();
      case OP_PREPCALL:
      case OP_PREPCALLK: return IsReg(a0 + 1);
      case OP_RETURN: return a0 == SQ_NOTARGET || IsReg(a1);
      case OP_YIELD: return a0 == SQ_NOTARGET || IsReg(a1);
      case OP_NEWTABLE:
      case OP_NEWARRAY: return a1 >= 0 && a1 <= NCode();  // one instruction per element at least
      case OP_CLASS: return a1 == -1 || IsReg(a1);
      case OP_CLOSE: return a1 >= 0 && a1 <= Stack();
      case OP_FOREACH: return IsReg(a2 + 2);  // key, value and iterator
      case OP_PUSHTRAP: return IsReg(a0);
      case OP_POPTRAP: return a1 >= 1;
      default: return true;
    }
  }

  // Goes through the code in a straight line, so instructions that no path reaches are checked as
  // well. Afterwards the flow stage can use RuleFor without testing for null.
  bool CheckOperands() {
    for (SQInteger pc = 0; pc < NCode(); pc++) {
      const SQInstruction& i = _p->_instructions[(size_t)pc];
      const OpRule* r = RuleFor(i.op);
      if (!r) return Fail("invalid opcode %d at instruction %d", i.op, pc);
      if (!CheckOperand(r->a0, i._arg0, pc) || !CheckOperand(r->a1, i._arg1, pc) ||
          !CheckOperand(r->a2, i._arg2, pc) || !CheckOperand(r->a3, i._arg3, pc) || !CheckSpecial(i))
        return Fail("operand out of range at instruction %d (opcode %d)", pc, i.op);
    }
    return true;
  }

  // State on entry to an instruction: traps pushed by this frame (-1: not reached yet),
  // registers certainly holding an array made by NEWARRAY (APPEND trusts that) and registers
  // that may be captured by an open outer (any code that runs meanwhile may change those).
  struct State {
    // A real count is 0 or more, which leaves -1 free to mark an instruction no path has reached.
    SQInteger traps = -1;
    RegSet arrays;
    RegSet open;
  };

  // Removes the registers an instruction overwrites, since they no longer surely hold the earlier
  // array. Plain targets come from the rule; instructions that write several registers are listed
  // in the switch.
  static void Written(const SQInstruction& i, RegSet& s) {
    const OpRule* r = RuleFor(i.op);
    if ((r->a0 == kDst || r->a0 == kDstOpt) && i._arg0 != SQ_NOTARGET) s.Clear(i._arg0);
    switch (i.op) {
      case OP_LOADNULLS:
        // With a0 = 5 and a1 = 3 this clears registers 5, 6 and 7.
        for (SQInteger k = 0; k < i._arg1; k++) s.Clear(i._arg0 + k);
        break;
      case OP_PREPCALL:
      case OP_PREPCALLK: s.Clear(i._arg0); s.Clear(i._arg0 + 1); break;
      case OP_FOREACH: s.Clear(i._arg2); s.Clear(i._arg2 + 1); s.Clear(i._arg2 + 2); break;
      case OP_CALL:
      case OP_TAILCALL: s.ClearFrom(i._arg1); break;  // the callee's frame starts above the function
      default: break;
    }
  }

  // Joins the state arriving along one path with what earlier paths brought, and queues the
  // instruction if it is new or its state changed.
  bool Merge(std::vector<State>& st, std::vector<SQInteger>& work, SQInteger to, SQInteger traps,
             const RegSet& arrays, const RegSet& open) {
    if (to >= NCode()) return Fail("code runs past its end at instruction %d", to - 1);
    State& s = st[(size_t)to];
    if (s.traps < 0) {
      s.traps = traps;
      s.arrays = arrays;
      s.open = open;
      work.push_back(to);
    } else if (s.traps != traps) {
      // The trap count must not depend on the path taken; otherwise a later POPTRAP could be right
      // for one path and wrong for another.
      return Fail("instruction %d reached with different trap counts (%d)", to, traps);
    } else {
      // The two sets join in opposite ways: an array must be certain on all paths, while a capture
      // on a single path is enough to distrust a register.
      bool changed = s.arrays.Intersect(arrays);
      if (s.open.Unite(open)) changed = true;
      if (changed) work.push_back(to);
    }
    return true;
  }

  // Outers a CLOSURE opens on this frame's registers, and those CLOSE (or a call) ends.
  void TrackOuters(const SQInstruction& i, RegSet& open) const {
    // Captures from an outer of the enclosing function are skipped, as they do not refer to this
    // frame's registers.
    if (i.op == OP_CLOSURE) {
      for (const SQOuterVar& o : _funcproto(_p->_functions[(size_t)i._arg1])->_outervalues)
        if (o._type == otLOCAL) open.Set(o._src);
    } else if (i.op == OP_CLOSE) {
      open.ClearFrom(i._arg1);
    }
  }

  // Follows every path from the entry: traps are popped only when pushed, code never runs
  // off its end and APPEND only sees arrays. Each state only shrinks, so this ends.
  bool CheckFlow() {
    std::vector<State> st((size_t)NCode());
    std::vector<SQInteger> work;
    // The entry starts with no traps, no known arrays and nothing captured, so arguments are not
    // assumed to be arrays.
    if (!Merge(st, work, 0, 0, RegSet(), RegSet())) return false;
    while (!work.empty()) {
      SQInteger pc = work.back();
      work.pop_back();
      const SQInstruction& i = _p->_instructions[(size_t)pc];
      SQInteger traps = st[(size_t)pc].traps;
      // Copies, so the stored entry state stays as it was while the effects of this instruction
      // are applied.
      RegSet arrays = st[(size_t)pc].arrays, open = st[(size_t)pc].open;
      if (i.op == OP_APPEND && !arrays.Has(i._arg0))
        return Fail("APPEND at instruction %d to a register not known to hold an array", pc);
      if (i.op == OP_POPTRAP && i._arg1 > traps) return Fail("POPTRAP at instruction %d pops traps never pushed", pc);
      // Must come before the Set below: NEWARRAY has its target cleared here like any other write
      // and is then marked as an array.
      Written(i, arrays);
      if (i.op == OP_NEWARRAY) arrays.Set(i._arg0);
      TrackOuters(i, open);
      // A captured register can be changed by other code, so even a fresh array there is not
      // relied on. Closing the outer does not bring it back; that takes another NEWARRAY.
      arrays.Remove(open);
      // only jumps use the target, and their offsets were checked to land inside the code
      const SQInteger next = pc + 1, target = (SQInteger)((int64_t)pc + 1 + i._arg1);
      switch (i.op) {
        case OP_JMP:
          if (!Merge(st, work, target, traps, arrays, open)) return false;
          break;
        case OP_PUSHTRAP:
          // the handler runs with this trap popped and the error in a0
          if (!Merge(st, work, target, traps, RegSet(), open) || !Merge(st, work, next, traps + 1, arrays, open))
            return false;
          break;
        case OP_POPTRAP:
          // The test above keeps this from going below zero, so it cannot be mistaken for the
          // unreached mark.
          if (!Merge(st, work, next, traps - i._arg1, arrays, open)) return false;
          break;
        case OP_RETURN:
        // Nothing follows on this path. Traps may still be pushed here without that being an
        // error.
        case OP_THROW: break;
        default:
          // any other jump (conditional ones, FOREACH) may go either way
          if (RuleFor(i.op)->a1 == kJump && !Merge(st, work, target, traps, arrays, open)) return false;
          // TAILCALL comes this way too, so it needs an instruction after it or Merge reports code
          // running past its end.
          if (!Merge(st, work, next, traps, arrays, open)) return false;
          break;
      }
    }
    return true;
  }
};

}  // namespace

bool SQ_VerifyProto(const SQFunctionProto* p, SQInteger depth, std::string& err) {
  // Run precedes the loop because it confirms that the nested entries are functions and, by
  // refusing excessive depth, puts an end to the recursion.
  if (!Verifier(p, err).Run(depth)) return false;
  for (const SQObjectPtr& f : p->_functions) {
    if (!SQ_VerifyProto(_funcproto(f), depth + 1, err)) return false;
  }
  return true;
}
