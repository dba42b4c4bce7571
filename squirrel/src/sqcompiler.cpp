// Single-pass compiler: recursive descent parser emitting register code directly.
// Errors set a flag and turn the token stream into end-of-stream, so every parsing loop ends;
// the first error's text and position are reported.
#include "sqcompiler.h"
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include "sqfuncstate.h"
#include "sqlexer.h"
#include "sqstate.h"
#include "sqtable.h"
#include "sqvm.h"

namespace {

// Where an operand lives before code has fetched it. Constants, outers, fields and names stay
// symbolic until Discharge, so the parser can still turn the same operand into a read, a store, a
// delete or a call.
enum ExpKind { EVOID, ECONST, ELOCAL, ETEMP, EOUTER, EFIELD, EFIELDK, ENAME, EBASE };

// Describes a parsed operand and the temporaries it holds. Copying an Exp does not duplicate those
// registers, so they must be freed through one copy alone. Overwriting an Exp without FreeExp
// leaves them allocated until _freereg is next reset.
struct Exp {
  ExpKind k = EVOID;
  SQInteger r = 0;    // register (ELOCAL, ETEMP, object of EFIELD/EFIELDK), outer index
  SQInteger key = 0;  // key register (EFIELD) or literal index (EFIELDK, ENAME)
  SQObjectPtr cval;   // ECONST
  bool call = false;  // the whole expression is one call (tail-call candidate)
  bool frombase = false;  // EFIELDK on 'base': calls pass the current 'this'
  bool paren = false;     // in parentheses: not assignable
  bool cmp = false;       // the value was just computed by a '<' or '<=' (fusable with a jump)
  bool single = false;    // ETEMP written by the last instruction alone (its target can move)
};

// parser recursion limit: deeper sources are a compile error, not a stack overflow
const SQInteger kMaxNesting = 600;

// Parses with one token of lookahead and emits into *_fs as it goes. Registers work as a stack:
// the locals fill the bottom, in the order of _vlocals, and temporaries sit above them up to
// _freereg. Most methods leave _freereg just above their result, and Statement drops it back to
// the locals.
class Compiler {
 public:
  Compiler(SQVM* vm, const char* sourcename) : _shared(vm->_sharedstate) {
    _sourcename = SQObjectPtr(_shared->Str(sourcename));
  }

  // Compiles a whole script as a function named "main" that takes 'this' and 'vargv'. On success
  // out holds the function prototype; on failure out is untouched and _errmsg may be empty.
  bool Compile(SQLEXREADFUNC rg, SQUserPointer up, SQObjectPtr& out) {
    _lex.Init(rg, up);
    // The code generator gets the address of _err, so it can stop the parser without calling
    // Error.
    SQFuncState fs(_shared, nullptr, &_err);
    _fs = &fs;
    fs._name = SQObjectPtr(_shared->Str("main"));
    fs._sourcename = _sourcename;
    fs._parameters.push_back(SQObjectPtr(_shared->Str("this")));
    // 'this' must be the first local. Code throughout the compiler names register 0 directly when
    // it means 'this'.
    fs.PushLocal(SQObjectPtr(_shared->Str("this")));
    fs._nparams = 1;
    fs._varparams = true;
    fs._parameters.push_back(SQObjectPtr(_shared->Str("vargv")));
    fs.PushLocal(SQObjectPtr(_shared->Str("vargv")));
    // Loads the first lookahead token; each parsing method expects its first token to be in _token
    // already.
    Lex();
    while (_token != TK_EOS && !_err) {
      Statement();
      // A statement that ended in '}' or ';' needs no further separator before the next one.
      if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
    if (_err) return false;
    Emit(SQInstruction(OP_RETURN, SQ_NOTARGET, 0));
    fs.PopLocals(0);
    // _err is read again because the code generator shares it and may have set it since the last
    // check.
    if (_err) return false;
    out = SQObjectPtr(fs.BuildProto());
    return true;
  }

  // Empty while _err is set means that the code generator raised the flag, which carries no text.
  std::string _errmsg;
  SQInteger _errline = 0, _errcol = 0;

 private:
  SQSharedState* _shared;
  SQLexer _lex;
  // The function now being emitted into. CreateFunction points it at the inner function and back,
  // even between parameters.
  SQFuncState* _fs = nullptr;
  // The lookahead token. Its text or number sits in _lex and is replaced by the next Lex(), so
  // callers copy the value before they advance.
  SQInteger _token = 0;
  bool _err = false;
  // Shared by Statement, Expression, BinaryExp and PrefixedExpr, and it carries on into nested
  // functions. One pair of parentheses costs three levels, so a top-level statement can nest 198
  // of them: 1 + 3 * 199 = 598, and one more pair would pass 600.
  SQInteger _depth = 0;
  SQObjectPtr _sourcename;

  // ---------- errors and tokens ----------
  void Error(const char* fmt, ...) {
    // The first message wins. The second test lets a message in when the flag was set by the code
    // generator, which leaves the text empty.
    if (!_err || _errmsg.empty()) {
      char buf[256];
      va_list ap;
      va_start(ap, fmt);
      vsnprintf(buf, sizeof(buf), fmt, ap);
      va_end(ap);
      _errmsg = buf;
      _errline = _lex._currentline;
      _errcol = _lex._lasttokencolumn;
    }
    _err = true;
    // With end-of-stream as the lookahead, callers can carry on without checking for errors: no
    // further token matches and their loops stop.
    _token = TK_EOS;
  }

  void Lex() {
    if (_err) {
      // the code generator ran out of registers (it only sets the flag)
      if (_errmsg.empty()) Error("too many local variables");
      _token = TK_EOS;
      return;
    }
    SQInteger t = _lex.Lex();
    // A negative token is a lexer error. Its text goes through "%s" so that a percent sign in it
    // is not read as a format.
    if (t < 0) {
      Error("%s", _lex._error.c_str());
      return;
    }
    _token = t;
  }

  static std::string TokName(SQInteger tok) {
    switch (tok) {
      case TK_IDENTIFIER: return "IDENTIFIER";
      case TK_STRING_LITERAL: return "STRING_LITERAL";
      case TK_INTEGER: return "INTEGER";
      case TK_FLOAT: return "FLOAT";
      default: break;
    }
    const char* kw = SQLexer::Tok2Str(tok);
    if (kw) return kw;
    // Single-character tokens are their own character code; tokens above 255 are keywords,
    // operators or literals.
    if (tok > 0 && tok < 256) return std::string(1, (char)tok);
    return "?";
  }

  // Consumes the expected token. Identifier and literal values stay in the lexer.
  bool Expect(SQInteger tok) {
    // On a match the token is consumed. On a mismatch the error is recorded and false is returned,
    // which callers may ignore because _token is then end-of-stream.
    if (_token != tok) {
      if (_err) return false;
      if (tok == TK_IDENTIFIER && _token == TK_CONSTRUCTOR) {
        // 'constructor' is allowed where a member name is expected
      } else {
        if (tok > 255 && tok != TK_IDENTIFIER && tok != TK_STRING_LITERAL && tok != TK_INTEGER &&
            tok != TK_FLOAT) {
          Error("expected '%s'", TokName(tok).c_str());
        } else {
          Error("expected '%s'", TokName(tok).c_str());
        }
        return false;
      }
    }
    Lex();
    return true;
  }

  // Accepts 'constructor' as a name as well. On failure it returns a placeholder string, so
  // callers can go on using the name; no prototype is built after an error.
  SQObjectPtr ExpectId() {
    if (_token != TK_IDENTIFIER && _token != TK_CONSTRUCTOR) {
      Error("expected 'IDENTIFIER'");
      return SQObjectPtr(_shared->Str("@error"));
    }
    SQObjectPtr s(_shared->Str(_token == TK_CONSTRUCTOR ? "constructor" : _lex._svalue()));
    Lex();
    return s;
  }

  // A line break counts only when it comes directly before the lookahead token, which is what
  // _prevtoken records.
  bool IsEndOfStatement() {
    return _lex._prevtoken == '\n' || _token == TK_EOS || _token == '}' || _token == ';';
  }

  void OptionalSemicolon() {
    if (_token == ';') { Lex(); return; }
    if (!IsEndOfStatement()) Error("end of statement expected (; or lf)");
  }

  SQObjectPtr Str(const char* s) { return SQObjectPtr(_shared->Str(s)); }

  // ---------- emission ----------
  SQInteger Line() const { return _lex._lasttokenline; }
  // Returns the index of the instruction, which callers keep to patch a jump offset or an element
  // count later.
  SQInteger Emit(const SQInstruction& i) { return _fs->Emit(i, Line()); }
  SQInteger Pos() const { return (SQInteger)_fs->_instructions.size(); }
  // The offset is 0 until one of the patch methods fills it in, so the returned index must not be
  // dropped.
  SQInteger EmitJump(SQOpcode op, SQInteger reg = 0) { return Emit(SQInstruction(op, reg, 0)); }
  // Offsets count from the instruction after the jump. A jump at 10 to target 15 stores 4; a jump
  // at 20 back to 5 stores -16.
  void PatchJumpTo(SQInteger jpos, SQInteger target) {
    _fs->_instructions[(size_t)jpos]._arg1 = (int32_t)(target - jpos - 1);
  }
  void PatchJumpHere(SQInteger jpos) { PatchJumpTo(jpos, Pos()); }
  // the offset is taken after emitting: a line marker may go in before the jump
  void EmitJumpBack(SQInteger target) { PatchJumpTo(EmitJump(OP_JMP), target); }
  // a loop starts here: with debug information, every iteration passes a line marker
  SQInteger LoopStart() {
    _fs->MarkLine(Line());
    // With debug information the marker just emitted is one position back, and that is where the
    // loop has to return to.
    return Pos() - (_fs->_shared->_debuginfo ? 1 : 0);
  }

  SQInteger Lit(const SQObject& o) { return _fs->GetLiteral(o); }

  // ---------- expression values ----------
  void FreeExp(Exp& e) {
    // Releases the temporaries an operand holds, the key before the object, since the key was
    // allocated later and registers are released from the top. The object or key may also be a
    // local's register. The fields of e stay readable, and Discharge relies on that.
    if (e.k == ETEMP) _fs->FreeReg(e.r);
    else if (e.k == EFIELD) { _fs->FreeReg(e.key); _fs->FreeReg(e.r); }
    else if (e.k == EFIELDK) _fs->FreeReg(e.r);
  }

  void LoadConst(const SQObjectPtr& v, SQInteger reg) {
    // Integers, floats, booleans and null travel inside the instruction. Strings and other values
    // go through the function's literal table.
    switch (v._type) {
      case OT_INTEGER: Emit(SQInstruction(OP_LOADINT, reg, v._unVal.nInteger)); break;
      case OT_FLOAT: {
        int32_t bits;
        // Copies the bit pattern, not the value: 1.5f becomes 0x3FC00000 in the integer operand,
        // where a cast would give 1.
        memcpy(&bits, &v._unVal.fFloat, 4);
        Emit(SQInstruction(OP_LOADFLOAT, reg, bits));
        break;
      }
      case OT_BOOL: Emit(SQInstruction(OP_LOADBOOL, reg, v._unVal.nInteger)); break;
      case OT_NULL: Emit(SQInstruction(OP_LOADNULLS, reg, 1)); break;
      default: Emit(SQInstruction(OP_LOAD, reg, (int32_t)Lit(v))); break;
    }
  }

  // Emits the code that puts the value of e into reg (e's registers must be freed already).
  void Discharge(Exp& e, SQInteger reg) {
    // The source registers have been freed before this call, so reg is often one of them: a field
    // whose object is in register 4 can be read back into register 4. No other register may be
    // allocated between the two steps.
    switch (e.k) {
      case EVOID: Emit(SQInstruction(OP_LOADNULLS, reg, 1)); break;
      case ECONST: LoadConst(e.cval, reg); break;
      case ELOCAL:
      case ETEMP:
        // A value that is already in place costs no instruction.
        if (e.r != reg) Emit(SQInstruction(OP_MOVE, reg, (int32_t)e.r));
        break;
      case EOUTER: Emit(SQInstruction(OP_GETOUTER, reg, (int32_t)e.r)); break;
      // The two field reads differ in their middle operand: a key register here, a literal index
      // in OP_GETK. The object is in the last operand of both.
      case EFIELD: Emit(SQInstruction(OP_GET, reg, (int32_t)e.key, e.r)); break;
      case EFIELDK: Emit(SQInstruction(OP_GETK, reg, (int32_t)e.key, e.r)); break;
      case ENAME: Emit(SQInstruction(OP_NAMEGET, reg, (int32_t)e.key)); break;
      case EBASE: Emit(SQInstruction(OP_GETBASE, reg)); break;
    }
  }

  // Puts the value into a fresh temporary at the top, even when it is a local. Freeing first lets
  // the result take the place of its own operands: with the object in 4 and the key in 5, the
  // result lands in 4.
  SQInteger ToNextReg(Exp& e) {
    FreeExp(e);
    SQInteger reg = _fs->AllocReg();
    Discharge(e, reg);
    // Only the call mark survives. The comparison and single-writer marks are dropped, so later
    // steps will not rewrite the last instruction on the strength of them.
    bool c = e.call;
    e = Exp();
    e.k = ETEMP;
    e.r = reg;
    e.call = c;
    return reg;
  }

  // A local is returned as its own register, not as a copy, so a later write to it is seen by code
  // that reads this register afterwards. Use ToNextReg where a private copy or consecutive
  // registers are needed.
  SQInteger ToAnyReg(Exp& e) {
    if (e.k == ELOCAL || e.k == ETEMP) return e.r;
    return ToNextReg(e);
  }

  // Leaves e describing the old operand. The caller sets _freereg and makes the new Exp, typically
  // with MakeTemp.
  void ToReg(Exp& e, SQInteger reg) {
    FreeExp(e);
    Discharge(e, reg);
  }

  // Only describes the register; it must have been allocated by the caller. The flags are reset,
  // so cmp, single and call have to be set after this.
  void MakeTemp(Exp& e, SQInteger reg) {
    e = Exp();
    e.k = ETEMP;
    e.r = reg;
  }

  // ---------- statements ----------
  void Statement() {
    if (++_depth > kMaxNesting) { Error("script too deeply nested"); _depth--; return; }
    switch (_token) {
      case ';': Lex(); break;
      case TK_IF: IfStatement(); break;
      case TK_WHILE: WhileStatement(); break;
      case TK_DO: DoWhileStatement(); break;
      case TK_FOR: ForStatement(); break;
      case TK_FOREACH: ForEachStatement(); break;
      case TK_SWITCH: SwitchStatement(); break;
      case TK_LOCAL: LocalDeclStatement(); break;
      case TK_RETURN:
      case TK_YIELD: ReturnStatement(); break;
      case TK_BREAK: BreakContinue(true); break;
      case TK_CONTINUE: BreakContinue(false); break;
      case TK_FUNCTION: FunctionStatement(); break;
      case TK_CLASS: ClassStatement(); break;
      case TK_ENUM: EnumStatement(); break;
      case '{': {
        Lex();
        SQInteger nl = (SQInteger)_fs->_vlocals.size();
        Statements();
        Expect('}');
        CloseScope(nl);
        break;
      }
      case TK_TRY: TryCatchStatement(); break;
      case TK_THROW: {
        Lex();
        Exp e;
        Expression(e);
        SQInteger r = ToAnyReg(e);
        Emit(SQInstruction(OP_THROW, 0, (int32_t)r));
        FreeExp(e);
        break;
      }
      case TK_CONST: ConstStatement(); break;
      default: ExpressionStatement(); break;
    }
    // Drops whatever temporaries the statement left. The locals fill the registers from 0 without
    // gaps, so their count is also the first free register.
    _fs->_freereg = (SQInteger)_fs->_vlocals.size();
    _depth--;
  }

  // Also stops at 'case' and 'default', because switch bodies are parsed here without braces of
  // their own.
  void Statements() {
    // end of input inside a block is reported by the statement parser ("expression expected")
    while (_token != '}' && _token != TK_DEFAULT && _token != TK_CASE && !_err) {
      Statement();
      if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
  }

  void CloseScope(SQInteger nlocals) {
    // Captured variables still point into the stack while open. OP_CLOSE must run before the
    // registers are reused, or closures would see the next values stored there. Scopes without
    // captures pay nothing.
    if (_fs->AnyCapturedFrom(nlocals)) Emit(SQInstruction(OP_CLOSE, 0, (int32_t)_fs->_vlocals[(size_t)nlocals]._pos));
    _fs->PopLocals(nlocals);
  }

  void ExpressionStatement() {
    Exp e;
    CommaExpr(e);
    // a lone lookup still runs (and may fail)
    if (e.k == EFIELD || e.k == EFIELDK || e.k == ENAME || e.k == EBASE) ToNextReg(e);
    // a discarded 'local++' needs no copy of the old value
    size_t n = _fs->_instructions.size();
    // 'x++' is emitted as a MOVE of the old value to a temporary and then an ADDI on x. When that
    // pair is the last thing emitted and the temporary is on top, the ADDI replaces the MOVE. The
    // line test keeps an entry from pointing at an instruction that has gone.
    if (e.k == ETEMP && n >= 2 && e.r == _fs->_freereg - 1) {
      SQInstruction& mv = _fs->_instructions[n - 2];
      SQInstruction& ad = _fs->_instructions[n - 1];
      if (mv.op == OP_MOVE && mv._arg0 == e.r && ad.op == OP_ADDI && ad._arg0 == ad._arg2 &&
          ad._arg2 == mv._arg1 && (SQInteger)_fs->_lineinfos.back()._op < (SQInteger)n - 2) {
        mv = ad;
        _fs->_instructions.pop_back();
      }
    }
    FreeExp(e);
  }

  // The value of a comma expression is its last part; the registers of the earlier parts are freed
  // before the next one is parsed.
  void CommaExpr(Exp& e) {
    Expression(e);
    while (_token == ',' && !_err) {
      FreeExp(e);
      _fs->_freereg = std::max<SQInteger>(_fs->_freereg, (SQInteger)_fs->_vlocals.size());
      Lex();
      e = Exp();
      Expression(e);
    }
  }

  // Parses a condition in parentheses and emits a jump taken when it is false.
  SQInteger CondJump() {
    Expect('(');
    Exp e;
    CommaExpr(e);
    Expect(')');
    // The caller receives the position of the jump and must patch it once the false branch is
    // known.
    return JumpIfFalse(e);
  }

  // The jump that tests a comparison instead of its result (OP_LINE: none).
  static SQOpcode CompareJump(SQOpcode op) {
    // The names follow the comparison, but JumpIfFalse uses these as jumps taken when it does not
    // hold: 'while (i < n)' gets an OP_JLT that leaves the loop once i < n is false.
    switch (op) {
      case OP_LT: return OP_JLT;
      case OP_LE: return OP_JLE;
      case OP_GT: return OP_JGT;
      case OP_GE: return OP_JGE;
      case OP_EQ: return OP_JEQ;
      case OP_NE: return OP_JNE;
      default: return OP_LINE;
    }
  }

  // The jump comparing with a small integer, for a jump comparing two registers.
  static SQOpcode ImmediateJump(SQOpcode op) {
    switch (op) {
      case OP_JLT: return OP_JLTI;
      case OP_JLE: return OP_JLEI;
      case OP_JGT: return OP_JGTI;
      case OP_JGE: return OP_JGEI;
      case OP_JEQ: return OP_JEQI;
      case OP_JNE: return OP_JNEI;
      default: return OP_LINE;
    }
  }

  SQInteger JumpIfFalse(Exp& e) {
    // fuse a comparison with the jump
    size_t n = _fs->_instructions.size();
    // Fusing works on the instruction just emitted, so the checks prove that it is the comparison
    // that wrote this temporary. The code generator may have failed meanwhile, hence the test of
    // _err.
    if (e.k == ETEMP && e.cmp && n > 0 && !_err) {
      SQInstruction& last = _fs->_instructions[n - 1];
      SQOpcode op = CompareJump((SQOpcode)last.op);
      SQInteger firstline = (SQInteger)_fs->_lineinfos.back()._op;
      if (op != OP_LINE && last._arg0 == e.r && firstline <= (SQInteger)n - 1) {
        // The operands move up by one place, because the middle operand of a jump holds its
        // offset.
        SQInstruction j(op, 0, 0, last._arg1, last._arg2);
        // a small integer loaded into a temporary just before, for the right operand, goes
        // into the jump (a local assigned there keeps its LOADINT)
        if (n >= 2 && firstline <= (SQInteger)n - 2) {
          const SQInstruction& k = _fs->_instructions[n - 2];
          // The constant must be the right operand only, sit in a temporary and fit a signed byte.
          // With i local, 'i < 10' shrinks from LOADINT, LT and a jump to one OP_JLTI; 'i < 200'
          // keeps its LOADINT and becomes OP_JLT.
          if (k.op == OP_LOADINT && k._arg0 == last._arg2 && k._arg0 != last._arg1 &&
              k._arg0 >= (SQInteger)_fs->_vlocals.size() && k._arg1 >= -128 && k._arg1 <= 127) {
            j = SQInstruction(ImmediateJump(op), 0, 0, last._arg1, (uint8_t)(int8_t)k._arg1);
            // j is complete before this, because the reference to the comparison dies with the
            // pop. The jump then takes the slot of the LOADINT.
            _fs->_instructions.pop_back();
            n--;
          }
        }
        _fs->_instructions[n - 1] = j;
        FreeExp(e);
        return (SQInteger)n - 1;
      }
    }
    // Fallback for any other value: load it and test the register. Freeing it before the jump is
    // fine since nothing is allocated in between.
    SQInteger r = ToAnyReg(e);
    FreeExp(e);
    return EmitJump(OP_JZ, r);
  }

  // 'else if' chains are handled in a loop, so long chains do not nest the parser.
  void IfStatement() {
    // Collects the jumps that end each taken branch. They can be patched only when the end of the
    // whole chain is known.
    std::vector<SQInteger> endjumps;
    for (;;) {
      Lex();  // 'if'
      SQInteger jz = CondJump();
      SQInteger nl = (SQInteger)_fs->_vlocals.size();
      Statement();
      CloseScope(nl);
      // The separator after the branch is demanded unless 'else' follows at once, so both 'if (a)
      // b(); else c()' and the form without the semicolon parse.
      if (_lex._prevtoken != '}' && _lex._prevtoken != ';' && _token != TK_ELSE) OptionalSemicolon();
      else if (_token == ';' && _lex._prevtoken != '}' && _lex._prevtoken != ';') Lex();
      if (_token != TK_ELSE) {
        PatchJumpHere(jz);
        break;
      }
      // The jump over the 'else' part goes in before the failed condition is patched, so that a
      // false condition lands behind it and not on it.
      endjumps.push_back(EmitJump(OP_JMP));
      PatchJumpHere(jz);
      Lex();
      // The lookahead is 'if', which the Lex() at the top of the loop consumes.
      if (_token == TK_IF && !_err) continue;
      nl = (SQInteger)_fs->_vlocals.size();
      Statement();
      CloseScope(nl);
      break;
    }
    for (SQInteger j : endjumps) PatchJumpHere(j);
  }

  // breakclose and continueclose are indexes into _vlocals: the first local that goes out of scope
  // on each way out. The trap count is stored so that BreakContinue can tell how many try blocks
  // were opened inside the loop.
  void BeginLoop(SQInteger breakclose, SQInteger continueclose, bool isswitch) {
    SQLoopInfo li;
    li._breakclose = breakclose;
    li._continueclose = continueclose;
    li._ntraps = _fs->_ntraps;
    li._isswitch = isswitch;
    _fs->_loops.push_back(li);
  }

  void EndLoop(SQInteger continuetarget, SQInteger breaktarget) {
    SQLoopInfo li = _fs->_loops.back();
    _fs->_loops.pop_back();
    // All breaks were emitted with no target, since the end of the loop was not yet known.
    for (SQInteger j : li._breaks) PatchJumpTo(j, breaktarget);
    if (li._isswitch) {
      // continue inside a switch belongs to the enclosing loop
      if (!li._continues.empty()) {
        for (SQInteger i = (SQInteger)_fs->_loops.size() - 1; i >= 0; i--) {
          if (!_fs->_loops[(size_t)i]._isswitch || i == 0) {
            for (SQInteger c : li._continues) _fs->_loops[(size_t)i]._continues.push_back(c);
            break;
          }
        }
      }
    } else {
      for (SQInteger j : li._continues) PatchJumpTo(j, continuetarget);
    }
  }

  // Ends each pass by closing the body's captured locals, so closures created in different
  // iterations hold different variables.
  void BodyStatement() {
    SQInteger nl = (SQInteger)_fs->_vlocals.size();
    Statement();
    if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    CloseScope(nl);
  }

  // Layout: start, condition, jump to the exit if false, body, jump back to start, exit.
  // 'continue' goes to start, where the condition is evaluated again.
  void WhileStatement() {
    Lex();
    SQInteger start = LoopStart();
    SQInteger jz = CondJump();
    SQInteger nl = (SQInteger)_fs->_vlocals.size();
    BeginLoop(nl, nl, false);
    BodyStatement();
    EmitJumpBack(start);
    PatchJumpHere(jz);
    EndLoop(start, Pos());
  }

  void DoWhileStatement() {
    Lex();
    SQInteger start = LoopStart();
    SQInteger nl = (SQInteger)_fs->_vlocals.size();
    BeginLoop(nl, nl, false);
    BodyStatement();
    Expect(TK_WHILE);
    // 'continue' must still run the test, so its target is the first instruction of the condition,
    // which is known only after the body.
    SQInteger cont = Pos();
    Expect('(');
    Exp e;
    CommaExpr(e);
    Expect(')');
    SQInteger r = ToAnyReg(e);
    FreeExp(e);
    PatchJumpTo(EmitJump(OP_JNZ, r), start);
    EndLoop(cont, Pos());
  }

  // Layout: initialisation, start, condition, jump to the exit if false, body, increment, jump
  // back, exit. 'continue' lands on the increment.
  void ForStatement() {
    Lex();
    SQInteger nlouter = (SQInteger)_fs->_vlocals.size();
    Expect('(');
    if (_token == TK_LOCAL) LocalDeclStatement();
    else if (_token != ';') {
      Exp e;
      CommaExpr(e);
      FreeExp(e);
    }
    _fs->_freereg = (SQInteger)_fs->_vlocals.size();
    Expect(';');
    SQInteger start = LoopStart();
    // Stays -1 when the condition is left out; then only a break, a return or an error leaves the
    // loop.
    SQInteger jz = -1;
    if (_token != ';') {
      Exp e;
      CommaExpr(e);
      jz = JumpIfFalse(e);
    }
    Expect(';');
    _fs->_freereg = (SQInteger)_fs->_vlocals.size();
    // the increment is compiled now and moved after the body
    SQInteger incstart = Pos();
    SQInteger linestart = (SQInteger)_fs->_lineinfos.size();
    if (_token != ')') {
      Exp e;
      CommaExpr(e);
      FreeExp(e);
      // drop the copy a discarded 'local++' makes
      size_t n = _fs->_instructions.size();
      // The pair must lie inside the increment, which is why its start is compared; an instruction
      // of the condition must not be touched.
      if (e.k == ETEMP && n >= 2 && (SQInteger)n - 2 >= incstart) {
        SQInstruction& mv = _fs->_instructions[n - 2];
        SQInstruction& ad = _fs->_instructions[n - 1];
        if (mv.op == OP_MOVE && mv._arg0 == e.r && ad.op == OP_ADDI && ad._arg0 == ad._arg2 && ad._arg2 == mv._arg1) {
          mv = ad;
          _fs->_instructions.pop_back();
        }
      }
    }
    _fs->_freereg = (SQInteger)_fs->_vlocals.size();
    Expect(')');
    // Jump offsets are relative, so jumps inside the increment still fit when the block is emitted
    // again elsewhere in one piece.
    std::vector<SQInstruction> inc(_fs->_instructions.begin() + incstart, _fs->_instructions.end());
    std::vector<SQLineInfo> incl(_fs->_lineinfos.begin() + linestart, _fs->_lineinfos.end());
    _fs->_instructions.resize((size_t)incstart);
    _fs->_lineinfos.resize((size_t)linestart);
    // The code generator remembers the last line it recorded. It has to agree with the shortened
    // table, or the body could miss its line entry.
    _fs->_lastline = _fs->_lineinfos.empty() ? -1 : _fs->_lineinfos.back()._line;
    SQInteger nlbody = (SQInteger)_fs->_vlocals.size();
    // 'break' closes the loop variables too, 'continue' only those of the body. A captured loop
    // variable is therefore one variable shared by all iterations, unlike locals of the body.
    BeginLoop(nlouter, nlbody, false);
    BodyStatement();
    SQInteger cont = Pos();
    // a line carries on until the next entry, so markers go only where the source had them
    SQInteger line = Line();
    for (size_t i = 0; i < inc.size(); i++) {
      for (auto& li : incl)
        if (li._op == incstart + (SQInteger)i) line = li._line;
      _fs->Emit(inc[i], line);
    }
    EmitJumpBack(start);
    if (jz >= 0) PatchJumpHere(jz);
    SQInteger brk = Pos();
    EndLoop(cont, brk);
    // Runs after the break target, so the normal exit and the breaks both pass the closing of the
    // loop variables.
    CloseScope(nlouter);
  }

  void ForEachStatement() {
    Lex();
    SQInteger nlouter = (SQInteger)_fs->_vlocals.size();
    Expect('(');
    SQObjectPtr idxname, valname = ExpectId();
    // The first name turns out to be the index only when a comma follows.
    if (_token == ',') {
      idxname = valname;
      Lex();
      valname = ExpectId();
    } else {
      idxname = Str("@INDEX@");
    }
    Expect(TK_IN);
    Exp e;
    Expression(e);
    Expect(')');
    SQInteger creg;
    if (e.k == ELOCAL) {
      // the loop reads the local itself: a new value assigned in the body is iterated on
      // from the next position
      creg = e.r;
    } else {
      creg = ToNextReg(e);
      // PushLocal gives the name to the register at _freereg. Stepping back to creg turns the
      // temporary into a hidden local, which keeps it out of reach of the per-statement reset of
      // temporaries.
      _fs->_freereg = creg;
      _fs->PushLocal(Str("@CONTAINER@"));
    }
    SQInteger kreg = _fs->PushLocal(idxname);
    _fs->PushLocal(valname);
    _fs->PushLocal(Str("@ITERATOR@"));
    // Index, value and iterator take three registers in a row, as OP_FOREACH is told only the
    // first. All three start as null.
    Emit(SQInstruction(OP_LOADNULLS, kreg, 3));
    SQInteger start = LoopStart();
    // The middle operand is the exit offset, so this instruction is patched like a jump once the
    // end of the loop is known.
    SQInteger fe = Emit(SQInstruction(OP_FOREACH, creg, 0, kreg));
    SQInteger nlbody = (SQInteger)_fs->_vlocals.size();
    BeginLoop(nlouter, nlbody, false);
    BodyStatement();
    EmitJumpBack(start);
    PatchJumpHere(fe);
    EndLoop(start, Pos());
    CloseScope(nlouter);
  }

  // Tests and bodies are emitted interleaved, in source order. In 'case 1: a(); case 2: b();' a
  // match on 1 runs a(), then skipjump passes over the test for 2 straight into b(). A mismatch
  // follows nextcase to the next test.
  void SwitchStatement() {
    Lex();
    Expect('(');
    Exp e;
    CommaExpr(e);
    Expect(')');
    Expect('{');
    // the value lives in a hidden local so that case bodies can declare locals
    SQInteger nl = (SQInteger)_fs->_vlocals.size();
    // Copies the value even when it is a local, so a case expression or body that changes the
    // variable does not affect later tests.
    SQInteger sw = ToNextReg(e);
    _fs->_freereg = sw;
    _fs->PushLocal(Str("@SWITCH@"));
    SQInteger swtop = _fs->_freereg;
    BeginLoop(nl, nl, true);
    SQInteger skipjump = -1;  // jump from the end of a case body over the next test
    SQInteger nextcase = -1;  // jump from a failed test to the next test
    while (_token == TK_CASE && !_err) {
      Lex();
      if (nextcase >= 0) PatchJumpHere(nextcase);
      Exp c;
      Expression(c);
      Expect(':');
      SQInteger cr = ToAnyReg(c);
      FreeExp(c);
      SQInteger t = _fs->AllocReg();
      Emit(SQInstruction(OP_EQ, t, (int32_t)sw, cr));
      // The result of the test is needed by the next instruction only, so its register is released
      // at once.
      _fs->FreeReg(t);
      nextcase = EmitJump(OP_JZ, t);
      // Patched after the test has been emitted, which is what gives fall-through from the
      // previous body.
      if (skipjump >= 0) PatchJumpHere(skipjump);
      SQInteger bl = (SQInteger)_fs->_vlocals.size();
      _fs->_freereg = swtop;
      Statements();
      CloseScope(bl);
      _fs->_freereg = swtop;
      skipjump = EmitJump(OP_JMP);
    }
    // After the last failed test, control goes to the default body or, without one, to the end.
    if (nextcase >= 0) PatchJumpHere(nextcase);
    if (_token == TK_DEFAULT) {
      Lex();
      Expect(':');
      // The body of the last case falls into 'default'. No further case is read after this one, so
      // 'default' has to come last.
      if (skipjump >= 0) { PatchJumpHere(skipjump); skipjump = -1; }
      SQInteger bl = (SQInteger)_fs->_vlocals.size();
      _fs->_freereg = swtop;
      Statements();
      CloseScope(bl);
    }
    if (skipjump >= 0) PatchJumpHere(skipjump);
    Expect('}');
    // The continue target is not used for a switch, hence the 0.
    EndLoop(0, Pos());
    CloseScope(nl);
  }

  void BreakContinue(bool isbreak) {
    Lex();
    // 'break' takes the innermost loop or switch; 'continue' first steps outwards past the
    // switches.
    SQInteger li = (SQInteger)_fs->_loops.size() - 1;
    if (!isbreak) {
      while (li >= 0 && _fs->_loops[(size_t)li]._isswitch) li--;
    }
    if (li < 0) {
      Error(isbreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
      return;
    }
    SQLoopInfo& loop = _fs->_loops[(size_t)li];
    // Leaving try blocks early skips the OP_POPTRAP at their end, so the traps opened since the
    // loop began are removed here. A break inside one try block in the loop pops 1.
    if (_fs->_ntraps > loop._ntraps) Emit(SQInstruction(OP_POPTRAP, 0, (int32_t)(_fs->_ntraps - loop._ntraps)));
    SQInteger closefrom = isbreak ? loop._breakclose : loop._continueclose;
    // Emitted whenever locals are in scope above the limit, captured or not. They are not popped
    // from _vlocals, because the source after this statement still belongs to their scope.
    if ((SQInteger)_fs->_vlocals.size() > closefrom)
      Emit(SQInstruction(OP_CLOSE, 0, (int32_t)_fs->_vlocals[(size_t)closefrom]._pos));
    SQInteger j = EmitJump(OP_JMP);
    if (isbreak) _fs->_loops.back()._breaks.push_back(j);
    else loop._continues.push_back(j);
    if (isbreak && (SQInteger)_fs->_loops.size() - 1 != li) {
      // break inside a switch refers to the switch itself
    }
  }

  void LocalDeclStatement() {
    Lex();
    if (_token == TK_FUNCTION) {
      Lex();
      SQObjectPtr name = ExpectId();
      Expect('(');
      // The register is reserved first, but the name is declared after the body has been compiled.
      // Inside the body the name therefore does not refer to this local.
      SQInteger reg = _fs->AllocReg();
      CreateFunction(name, reg, false);
      _fs->_freereg = reg;
      _fs->PushLocal(name);
      return;
    }
    do {
      SQObjectPtr name = ExpectId();
      if (_err) return;
      if (_token == '=') {
        Lex();
        Exp e;
        // The new name is not declared yet, so in 'local x = x' the right side finds an outer x.
        Expression(e);
        SQInteger reg = _fs->_freereg;
        // If the value is already in the first register above the locals, that register becomes
        // the variable. With three locals, 'local a = b + c' computes into register 3 and needs no
        // MOVE.
        if (e.k == ETEMP && e.r == reg - 1 && reg - 1 == (SQInteger)_fs->_vlocals.size()) {
          reg = e.r;
        } else {
          FreeExp(e);
          reg = _fs->AllocReg();
          Discharge(e, reg);
        }
        _fs->_freereg = reg;
        _fs->PushLocal(name);
      } else {
        SQInteger reg = _fs->AllocReg();
        // The register may still hold an old temporary, so a variable without an initial value is
        // set to null explicitly.
        Emit(SQInstruction(OP_LOADNULLS, reg, 1));
        _fs->_freereg = reg;
        _fs->PushLocal(name);
      }
      if (_token != ',') break;
      Lex();
    } while (!_err);
  }

  void ReturnStatement() {
    bool isyield = _token == TK_YIELD;
    Lex();
    // A single yield makes the whole function a generator.
    if (isyield) _fs->_bgenerator = true;
    if (!IsEndOfStatement()) {
      Exp e;
      CommaExpr(e);
      // A tail call gives up the current frame, so it is not used inside try blocks, whose catch
      // must still see errors of the callee, or once a yield has been seen.
      if (!isyield && e.call && e.k == ETEMP && _fs->_ntraps == 0 && !_fs->_bgenerator) {
        SQInstruction& last = _fs->_instructions.back();
        // Checks that the value really comes from the call emitted last, since only that
        // instruction can be converted.
        if (last.op == OP_CALL && last._arg0 == e.r) {
          last.op = OP_TAILCALL;
          // only script callees replace the frame; others return through this RETURN
          Emit(SQInstruction(OP_RETURN, 1, (int32_t)e.r));
          FreeExp(e);
          return;
        }
      }
      SQInteger r = ToAnyReg(e);
      if (isyield) Emit(SQInstruction(OP_YIELD, r, (int32_t)r));
      else Emit(SQInstruction(OP_RETURN, 1, (int32_t)r));
      FreeExp(e);
    } else {
      if (isyield) {
        SQInteger r = _fs->AllocReg();
        // A bare yield hands out null.
        Emit(SQInstruction(OP_LOADNULLS, r, 1));
        Emit(SQInstruction(OP_YIELD, r, (int32_t)r));
        _fs->FreeReg(r);
      } else {
        Emit(SQInstruction(OP_RETURN, SQ_NOTARGET, 0));
      }
    }
  }

  void FunctionStatement() {
    Lex();
    // function a.b.c(...) or function a::b(...)
    SQObjectPtr name = ExpectId();
    // The slot is created in 'this' unless a path is given, so the target starts as register 0.
    Exp target;
    target.k = ELOCAL;
    target.r = 0;
    while ((_token == TK_DOUBLE_COLON || _token == '.') && !_err) {
      Lex();
      SQInteger objreg = ToAnyReg(target);
      if (target.k == ELOCAL && target.r == 0) {
        Exp n;
        // The first name of a path is looked up as a slot by name, even when a local with that
        // name exists. For 'function a::b()' this loads a and then creates b in it.
        n.k = ENAME;
        n.key = Lit(name);
        if (objreg == 0) { ToNextReg(n); objreg = n.r; }
        target = n;
      } else {
        Exp f;
        f.k = EFIELDK;
        f.r = objreg;
        f.key = Lit(name);
        target = f;
        ToNextReg(target);
      }
      // One name is held back: it becomes the next lookup if another separator follows, otherwise
      // the key of the new slot.
      name = ExpectId();
    }
    Expect('(');
    SQInteger objreg = ToAnyReg(target);
    SQInteger kreg = _fs->AllocReg();
    LoadConst(name, kreg);
    SQInteger freg = _fs->AllocReg();
    CreateFunction(name, freg, false);
    Emit(SQInstruction(OP_NEWSLOT, SQ_NOTARGET, (int32_t)objreg, kreg, freg));
    // Released in reverse order of allocation, as the register stack requires.
    _fs->FreeReg(freg);
    _fs->FreeReg(kreg);
    FreeExp(target);
  }

  void ClassStatement() {
    Lex();
    Exp target;
    SQObjectPtr name;
    if (_token != TK_IDENTIFIER) { Error("invalid class name"); return; }
    name = ExpectId();
    // Without a path the class becomes a slot of 'this'.
    target.k = ELOCAL;
    target.r = 0;
    bool first = true;
    while ((_token == TK_DOUBLE_COLON || _token == '.') && !_err) {
      Lex();
      if (first) {
        Exp n;
        // Unlike the path of a function statement, the first name goes through ResolveName, so it
        // can be a local or an outer variable.
        ResolveName(name, n);
        target = n;
        ToAnyReg(target);
      } else {
        Exp f;
        f.k = EFIELDK;
        f.r = ToAnyReg(target);
        f.key = Lit(name);
        target = f;
        ToNextReg(target);
      }
      first = false;
      if (_token != TK_IDENTIFIER) { Error("invalid class name"); return; }
      name = ExpectId();
    }
    SQInteger objreg = ToAnyReg(target);
    SQInteger kreg = _fs->AllocReg();
    LoadConst(name, kreg);
    SQInteger creg = _fs->AllocReg();
    // The class is built completely before OP_NEWSLOT stores it under its name.
    ClassExp(creg);
    Emit(SQInstruction(OP_NEWSLOT, SQ_NOTARGET, (int32_t)objreg, kreg, creg));
    _fs->FreeReg(creg);
    _fs->FreeReg(kreg);
    FreeExp(target);
  }

  SQObjectPtr ExpectScalar() {
    SQObjectPtr v;
    switch (_token) {
      case TK_INTEGER: v = SQObjectPtr(_lex._nvalue); break;
      case TK_FLOAT: v = SQObjectPtr(_lex._fvalue); break;
      // The length comes from the lexer's buffer and not from a terminator, so a zero byte in the
      // literal does not end it.
      case TK_STRING_LITERAL: v = SQObjectPtr(_shared->Str(_lex._svalue(), (SQInteger)_lex._longstr.size())); break;
      case TK_TRUE: v = SQObjectPtr(true); break;
      case TK_FALSE: v = SQObjectPtr(false); break;
      case '-':
        Lex();
        // Negates as unsigned so that the smallest integer does not overflow: 5 gives 0xFFFFFFFB,
        // which is -5, and 0x80000000 stays as it is.
        if (_token == TK_INTEGER) v = SQObjectPtr((SQInteger)(0u - (uint32_t)_lex._nvalue));
        else if (_token == TK_FLOAT) v = SQObjectPtr(-_lex._fvalue);
        else { Error("scalar expected : integer,float or string"); return v; }
        break;
      default: Error("scalar expected : integer,float or string"); return v;
    }
    Lex();
    return v;
  }

  // The table belongs to the shared state, not to this compiler, so constants are visible to
  // scripts compiled later.
  SQTable* ConstTable() { return _table(_shared->_consts); }

  // Emits no code. The constant takes effect at parse time for names that come after it, and it
  // stays in the table even if a later part of the script fails to compile.
  void ConstStatement() {
    Lex();
    SQObjectPtr id = ExpectId();
    Expect('=');
    SQObjectPtr v = ExpectScalar();
    if (_err) return;
    ConstTable()->NewSlot(id, v);
    OptionalSemicolon();
  }

  void EnumStatement() {
    Lex();
    SQObjectPtr id = ExpectId();
    Expect('{');
    SQObjectPtr table(SQTable::Create(_shared, 0));
    // Counts only the members without a value of their own: { A, B = 10, C } gives A = 0, B = 10,
    // C = 1.
    SQInteger nval = 0;
    while (_token != '}' && _token != TK_EOS && !_err) {
      SQObjectPtr key = ExpectId();
      SQObjectPtr val;
      if (_token == '=') {
        Lex();
        val = ExpectScalar();
      } else {
        val = SQObjectPtr(nval++);
      }
      _table(table)->NewSlot(key, val);
      if (_token == ',') Lex();
    }
    Expect('}');
    // Nothing is published after an error, so a half-read enum does not reach the shared table.
    if (_err) return;
    ConstTable()->NewSlot(id, table);
  }

  void TryCatchStatement() {
    Lex();
    // The first free register is where the exception will be delivered. The locals of the try body
    // may use the same register, since they are gone when the catch part starts.
    SQInteger exreg = _fs->_freereg;
    SQInteger trap = Emit(SQInstruction(OP_PUSHTRAP, exreg, 0));
    // Tracks at compile time how many traps are active, which BreakContinue and the tail-call test
    // read.
    _fs->_ntraps++;
    SQInteger nl = (SQInteger)_fs->_vlocals.size();
    Statement();
    CloseScope(nl);
    _fs->_ntraps--;
    // The normal way out removes the trap and jumps over the catch part; an error arrives at the
    // position patched into OP_PUSHTRAP.
    Emit(SQInstruction(OP_POPTRAP, 0, 1));
    SQInteger jmp = EmitJump(OP_JMP);
    PatchJumpHere(trap);
    Expect(TK_CATCH);
    Expect('(');
    SQObjectPtr exname = ExpectId();
    Expect(')');
    if (_err) return;
    nl = (SQInteger)_fs->_vlocals.size();
    // Puts the catch variable into the very register named in OP_PUSHTRAP, so the exception needs
    // no move.
    _fs->_freereg = exreg;
    _fs->PushLocal(exname);
    Statement();
    CloseScope(nl);
    PatchJumpHere(jmp);
  }

  // ---------- expressions ----------
  bool IsAssignable(const Exp& e) const {
    // Parentheses turn a variable or field into a plain value: '(a) = 1' is rejected.
    if (e.paren) return false;
    return e.k == ELOCAL || e.k == EOUTER || e.k == EFIELD || e.k == EFIELDK || e.k == ENAME;
  }

  // Stores the value in register vreg into the target; the result (value) stays in vreg.
  void Store(Exp& target, SQInteger vreg) {
    // Frees nothing. The target's registers and vreg stay allocated until the caller picks the
    // result register.
    switch (target.k) {
      case ELOCAL:
        if (target.r != vreg) Emit(SQInstruction(OP_MOVE, target.r, (int32_t)vreg));
        break;
      case EOUTER: Emit(SQInstruction(OP_SETOUTER, SQ_NOTARGET, (int32_t)target.r, vreg)); break;
      case EFIELD: Emit(SQInstruction(OP_SET, SQ_NOTARGET, (int32_t)target.r, target.key, vreg)); break;
      // As in OP_GETK, the literal index takes the middle operand; the outer operands are
      // register-sized.
      case EFIELDK: Emit(SQInstruction(OP_SETK, SQ_NOTARGET, (int32_t)target.key, target.r, vreg)); break;
      case ENAME: Emit(SQInstruction(OP_NAMESET, SQ_NOTARGET, (int32_t)target.key, vreg)); break;
      default: Error("can't assign expression"); break;
    }
  }

  // Handles assignment and '?:', the operators that bind loosest. The right side is parsed by
  // calling Expression again, so 'a = b = 1' assigns b first.
  void Expression(Exp& e) {
    if (++_depth > kMaxNesting) { Error("script too deeply nested"); _depth--; return; }
    LogicalOr(e);
    switch (_token) {
      case '=':
      case TK_NEWSLOT:
      case TK_PLUSEQ:
      case TK_MINUSEQ:
      case TK_MULEQ:
      case TK_DIVEQ:
      case TK_MODEQ: {
        SQInteger op = _token;
        if (e.k == EBASE) { Error("'base' cannot be modified"); break; }
        if (!IsAssignable(e)) { Error("can't assign expression"); break; }
        if (op == TK_NEWSLOT && (e.k == ELOCAL || e.k == EOUTER)) { Error("can't 'create' a local slot"); break; }
        Lex();
        // The target's registers stay allocated below while the right side is evaluated, so object
        // and key are computed before the value.
        Exp target = e;
        Exp v;
        Expression(v);
        if (op == TK_NEWSLOT) {
          SQInteger vr = ToAnyReg(v);
          if (target.k == ENAME) {
            // OP_NEWSLOT takes its key from a register, so a literal key has to be loaded first.
            SQInteger kr = _fs->AllocReg();
            LoadConst(_fs->_literals[(size_t)target.key], kr);
            // 'x <- 1' on a plain name creates the slot in 'this', register 0.
            Emit(SQInstruction(OP_NEWSLOT, SQ_NOTARGET, 0, kr, vr));
            _fs->FreeReg(kr);
          } else if (target.k == EFIELDK) {
            SQInteger kr = _fs->AllocReg();
            LoadConst(_fs->_literals[(size_t)target.key], kr);
            Emit(SQInstruction(OP_NEWSLOT, SQ_NOTARGET, (int32_t)target.r, kr, vr));
            _fs->FreeReg(kr);
          } else {
            Emit(SQInstruction(OP_NEWSLOT, SQ_NOTARGET, (int32_t)target.r, target.key, vr));
          }
          ResultIn(e, target, v, vr);
        } else if (op == '=') {
          // A constant, field or name is not in a register yet, so it can be loaded straight into
          // the variable: 'x = 5' is a single LOADINT.
          if (target.k == ELOCAL && !(v.k == ELOCAL || v.k == ETEMP)) {
            // assign straight into the local
            FreeExp(v);
            Discharge(v, target.r);
            e = target;
            e.call = false;
            break;
          }
          // 'x = a + b' takes this way: the ADD gets x as its destination instead of a temporary
          // followed by a MOVE.
          if (target.k == ELOCAL && RetargetLast(v, target.r)) {
            FreeExp(v);
            e = target;
            e.call = false;
            break;
          }
          SQInteger vr = ToAnyReg(v);
          Store(target, vr);
          ResultIn(e, target, v, vr);
        } else {
          SQOpcode aop = op == TK_PLUSEQ ? OP_ADD : op == TK_MINUSEQ ? OP_SUB : op == TK_MULEQ ? OP_MUL
                       : op == TK_DIVEQ ? OP_DIV : OP_MOD;
          SQInteger vr = ToAnyReg(v);
          if (target.k == ELOCAL) {
            // the local is read after the right side, as below, and updated in place
            Emit(SQInstruction(aop, target.r, (int32_t)target.r, vr));
            FreeExp(v);
            e = target;
            e.call = false;
            break;
          }
          Exp cur = target;
          cur.frombase = false;
          // read the current value into a new register (target registers stay allocated)
          SQInteger cr = _fs->AllocReg();
          // Reads the field without freeing the target, since Store needs the same object and key
          // again.
          Discharge(cur, cr);
          Emit(SQInstruction(aop, cr, (int32_t)cr, vr));
          Store(target, cr);
          // result: cr; free vr below it if temporary
          if (target.k == ELOCAL) {
            _fs->FreeReg(cr);
            FreeExp(v);
            e = target;
          } else {
            SQInteger tr = (target.k == EFIELD || target.k == EFIELDK) ? target.r : cr;
            SQInteger tk = target.k == EFIELD ? target.key : cr;
            // For 't.n += 2' with t in register 1 and no other locals above it, 2 is loaded into
            // register 2 and the sum is made in 3. The store uses 3, then the sum is moved down to
            // 2 and register 3 is free again.
            CollapseTo(e, cr, {tr, tk, vr, cr});
          }
        }
        e.call = false;
        break;
      }
      case '?': {
        Lex();
        SQInteger r = ToAnyReg(e);
        FreeExp(e);
        SQInteger jz = EmitJump(OP_JZ, r);
        // Allocated after the test, so it can reuse the register of the condition. Both branches
        // must deliver into this one register.
        SQInteger t = _fs->AllocReg();
        Exp a;
        Expression(a);
        ToReg(a, t);
        // Both branches have to leave the same number of registers in use, whatever they needed on
        // the way.
        _fs->_freereg = t + 1;
        SQInteger jmp = EmitJump(OP_JMP);
        Expect(':');
        PatchJumpHere(jz);
        Exp b;
        Expression(b);
        ToReg(b, t);
        _fs->_freereg = t + 1;
        PatchJumpHere(jmp);
        MakeTemp(e, t);
        break;
      }
      default: break;
    }
    _depth--;
  }

  // Makes the value in valreg the expression's result, moved down to the lowest temporary
  // among regs so no temporaries stay allocated below it.
  void CollapseTo(Exp& e, SQInteger valreg, std::initializer_list<SQInteger> regs) {
    // Registers below this count belong to locals and are not released or overwritten here.
    SQInteger nl = (SQInteger)_fs->_vlocals.size();
    SQInteger low = valreg;
    for (SQInteger r : regs)
      if (r >= nl && r < low) low = r;
    // In 't.x = y' with y local, the result is y itself, with no copy; only the temporaries used
    // for the target are given back.
    if (valreg < nl) {
      // the value is a local: free the temporaries, the result is the local
      SQInteger top = nl;
      for (SQInteger r : regs)
        if (r >= nl && r < top) top = r;
      bool anytemp = false;
      for (SQInteger r : regs) anytemp |= r >= nl;
      if (anytemp) _fs->_freereg = top;
      e = Exp();
      e.k = ELOCAL;
      e.r = valreg;
      return;
    }
    // The value can sit above the target's registers. It is moved down first, because lowering
    // _freereg frees everything above the result.
    if (low != valreg) Emit(SQInstruction(OP_MOVE, low, (int32_t)valreg));
    _fs->_freereg = low + 1;
    MakeTemp(e, low);
  }

  // An operator result computed by the last instruction alone can be written straight into
  // register r instead of being moved there.
  bool RetargetLast(const Exp& v, SQInteger r) {
    // Results of 'and', 'or' and '?:' are written on two paths and leave single unset; redirecting
    // only the last write would lose the other. The change is possible because nothing else has
    // read the temporary yet.
    if (v.k != ETEMP || !v.single || _fs->_instructions.empty()) return false;
    SQInstruction& last = _fs->_instructions.back();
    if (last._arg0 != v.r) return false;
    // Limited to operators that write their result to the first operand; any other instruction
    // keeps its register and the value is moved.
    switch (last.op) {
      case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_ADDI:
      case OP_BAND: case OP_BOR: case OP_BXOR: case OP_SHL: case OP_SHR: case OP_USHR:
      case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_CMP3:
      case OP_NEG: case OP_NOT: case OP_BNOT:
        last._arg0 = (uint8_t)r;
        return true;
      default:
        return false;
    }
  }

  void ResultIn(Exp& e, Exp& target, Exp& v, SQInteger vr) {
    (void)v;
    // Registers the target does not have are replaced by vr, which adds nothing to the search for
    // the lowest temporary.
    SQInteger tr = (target.k == EFIELD || target.k == EFIELDK) ? target.r : vr;
    SQInteger tk = target.k == EFIELD ? target.key : vr;
    CollapseTo(e, vr, {tr, tk, vr});
  }

  // A higher prec binds tighter. The entries for 'and' and 'or' carry the jump that skips the
  // right side, not an operator.
  struct BinOp { SQInteger tok; SQInteger prec; SQOpcode op; };

  static bool GetBinOp(SQInteger tok, BinOp& b) {
    // Bitwise operators bind looser than comparisons, so 'a & b == c' means a & (b == c).
    static const BinOp ops[] = {
        {TK_OR, 1, OP_JNZ},  {TK_AND, 2, OP_JZ},   {'|', 3, OP_BOR},    {'^', 4, OP_BXOR},
        {'&', 5, OP_BAND},   {TK_EQ, 6, OP_EQ},    {TK_NE, 6, OP_NE},   {TK_3WAYSCMP, 6, OP_CMP3},
        {'<', 7, OP_LT},     {TK_LE, 7, OP_LE},    {'>', 7, OP_GT},     {TK_GE, 7, OP_GE},
        {TK_IN, 7, OP_EXISTS}, {TK_INSTANCEOF, 7, OP_INSTANCEOF},
        {TK_SHIFTL, 8, OP_SHL}, {TK_SHIFTR, 8, OP_SHR}, {TK_USHIFTR, 8, OP_USHR},
        {'+', 9, OP_ADD},    {'-', 9, OP_SUB},     {'*', 10, OP_MUL},   {'/', 10, OP_DIV},
        {'%', 10, OP_MOD},
    };
    for (const BinOp& o : ops)
      if (o.tok == tok) { b = o; return true; }
    return false;
  }

  void LogicalOr(Exp& e) { BinaryExp(e, 1); }

  // Precedence climbing: takes operators of at least minprec and parses the right operand one
  // level higher. In '1 + 2 * 3' the operand of '+' absorbs the product; in 'a - b - c' it stops
  // at the second '-', which makes the operator left-associative.
  void BinaryExp(Exp& e, SQInteger minprec) {
    if (++_depth > kMaxNesting) { Error("script too deeply nested"); _depth--; return; }
    PrefixedExpr(e);
    BinOp b;
    while (!_err && GetBinOp(_token, b) && b.prec >= minprec) {
      Lex();
      if (b.tok == TK_OR || b.tok == TK_AND) {
        // The result is one of the operands, not a boolean. For 'a || b' a goes into t, and if it
        // is true the jump keeps it; otherwise b is computed into the same t.
        SQInteger t = ToNextReg(e);
        SQInteger j = EmitJump(b.op, t);
        _fs->FreeReg(t);
        Exp r;
        BinaryExp(r, b.prec + 1);
        ToReg(r, t);
        _fs->_freereg = t + 1;
        PatchJumpHere(j);
        MakeTemp(e, t);
        continue;
      }
      // A local on the left is not copied, so changes made by the right operand show up. With a
      // local x of 1, 'x + x++' adds 2 and 1.
      SQInteger r1 = ToAnyReg(e);
      Exp r;
      BinaryExp(r, b.prec + 1);
      if (b.op == OP_ADD || b.op == OP_SUB) {
        // A constant integer on the right goes into the instruction. The smallest integer is left
        // out for '-', since its negative does not fit.
        if (r.k == ECONST && r.cval._type == OT_INTEGER && !(b.op == OP_SUB && r.cval._unVal.nInteger == (SQInteger)0x80000000)) {
          // 'x - c' becomes 'x + (-c)'; a3 = 1 keeps '-' for operands that are not numbers
          SQInteger imm = b.op == OP_ADD ? r.cval._unVal.nInteger : -r.cval._unVal.nInteger;
          FreeExp(e);
          SQInteger t = _fs->AllocReg();
          Emit(SQInstruction(OP_ADDI, t, imm, r1, b.op == OP_SUB ? 1 : 0));
          MakeTemp(e, t);
          e.single = true;
          continue;
        }
      }
      SQInteger r2 = ToAnyReg(r);
      // Both operands are freed, the upper one first, before the result is allocated, so it
      // normally takes over the register of the left temporary.
      FreeExp(r);
      FreeExp(e);
      SQInteger t = _fs->AllocReg();
      if (b.op == OP_EXISTS) Emit(SQInstruction(OP_EXISTS, t, (int32_t)r1, r2));
      else if (b.op == OP_INSTANCEOF) Emit(SQInstruction(OP_INSTANCEOF, t, (int32_t)r1, r2));
      else Emit(SQInstruction(b.op, t, (int32_t)r1, r2));
      MakeTemp(e, t);
      // Marks the value as a fresh comparison, which lets JumpIfFalse replace it by a
      // compare-and-jump.
      e.cmp = CompareJump(b.op) != OP_LINE;
      e.single = true;
    }
    _depth--;
  }

  // Prefix operators apply from the inside out, because each one parses its operand by calling
  // this method again; postfix operators bind tighter.
  void PrefixedExpr(Exp& e) {
    if (++_depth > kMaxNesting) { Error("script too deeply nested"); _depth--; return; }
    switch (_token) {
      case '-': {
        Lex();
        PrefixedExpr(e);
        // Negative number literals and negated constants are folded here, so '-5' is one constant
        // that can still become an immediate operand.
        if (e.k == ECONST && e.cval._type == OT_INTEGER) {
          e.cval = SQObjectPtr((SQInteger)(0u - (uint32_t)e.cval._unVal.nInteger));
        } else if (e.k == ECONST && e.cval._type == OT_FLOAT) {
          e.cval = SQObjectPtr(-e.cval._unVal.fFloat);
        } else {
          UnaryOp(e, OP_NEG);
        }
        break;
      }
      case '!': Lex(); PrefixedExpr(e); UnaryOp(e, OP_NOT); break;
      case '~': Lex(); PrefixedExpr(e); UnaryOp(e, OP_BNOT); break;
      case TK_TYPEOF: Lex(); PrefixedExpr(e); UnaryOp(e, OP_TYPEOF); break;
      case TK_RESUME: Lex(); PrefixedExpr(e); UnaryOp(e, OP_RESUME); break;
      case TK_CLONE: Lex(); PrefixedExpr(e); UnaryOp(e, OP_CLONE); break;
      case TK_DELETE: {
        Lex();
        PrefixedExpr(e);
        if (e.k == ELOCAL || e.k == EOUTER) { Error("cannot delete an (outer) local"); break; }
        if (e.k == ENAME) {
          // Deleting a plain name removes the slot from 'this'. The key register is freed at once
          // so that the result can reuse it.
          SQInteger kr = _fs->AllocReg();
          LoadConst(_fs->_literals[(size_t)e.key], kr);
          _fs->FreeReg(kr);
          SQInteger t = _fs->AllocReg();
          Emit(SQInstruction(OP_DELETE, t, 0, kr));
          MakeTemp(e, t);
          break;
        }
        // OP_DELETE needs the key in a register. The operand becomes an EFIELD whose key lies
        // above its object, the order in which FreeExp releases them.
        if (e.k == EFIELDK) {
          SQInteger kr = _fs->AllocReg();
          LoadConst(_fs->_literals[(size_t)e.key], kr);
          e.k = EFIELD;
          e.key = kr;
        }
        if (e.k != EFIELD) { Error("can't delete an expression"); break; }
        FreeExp(e);
        SQInteger t = _fs->AllocReg();
        Emit(SQInstruction(OP_DELETE, t, (int32_t)e.r, e.key));
        MakeTemp(e, t);
        break;
      }
      case TK_PLUSPLUS:
      case TK_MINUSMINUS: {
        SQInteger amount = _token == TK_PLUSPLUS ? 1 : -1;
        Lex();
        PrefixedExpr(e);
        if (!IsAssignable(e)) { Error("can't '++' or '--' an expression"); break; }
        if (e.k == ELOCAL) {
          // A local is changed in place and stays the operand, so '++i' yields the variable itself
          // and not a copy.
          Emit(SQInstruction(OP_ADDI, e.r, amount, e.r));
          break;
        }
        SQInteger t = _fs->AllocReg();
        // Discharges without freeing, as the object and key are needed again by the store that
        // follows.
        Discharge(e, t);
        Emit(SQInstruction(OP_ADDI, t, amount, t));
        Store(e, t);
        {
          SQInteger tr = (e.k == EFIELD || e.k == EFIELDK) ? e.r : t;
          SQInteger tk = e.k == EFIELD ? e.key : t;
          CollapseTo(e, t, {tr, tk, t});
        }
        break;
      }
      default:
        PostfixExpr(e);
        break;
    }
    _depth--;
  }

  void UnaryOp(Exp& e, SQOpcode op) {
    SQInteger r = ToAnyReg(e);
    FreeExp(e);
    SQInteger t = _fs->AllocReg();
    Emit(SQInstruction(op, t, (int32_t)r));
    MakeTemp(e, t);
    // Only the operators that RetargetLast accepts are marked; the results of typeof, resume and
    // clone keep their temporary.
    e.single = op == OP_NEG || op == OP_NOT || op == OP_BNOT;
  }

  // Lookup order decides shadowing: a local hides an outer variable, both hide a constant, and a
  // constant hides a slot of the same name. What remains is looked up by name at run time.
  void ResolveName(const SQObjectPtr& name, Exp& e) {
    e = Exp();
    SQInteger l = _fs->GetLocal(name);
    if (l >= 0) { e.k = ELOCAL; e.r = _fs->_vlocals[(size_t)l]._pos; return; }
    SQInteger o = _fs->GetOuter(name);
    if (o >= 0) { e.k = EOUTER; e.r = o; return; }
    SQObjectPtr cv;
    if (ConstTable()->Get(name, cv)) { e.k = ECONST; e.cval = cv; return; }
    e.k = ENAME;
    e.key = Lit(name);
  }

  void Factor(Exp& e) {
    e = Exp();
    switch (_token) {
      case TK_STRING_LITERAL:
        e.k = ECONST;
        e.cval = SQObjectPtr(_shared->Str(_lex._svalue(), (SQInteger)_lex._longstr.size()));
        Lex();
        break;
      case TK_INTEGER: e.k = ECONST; e.cval = SQObjectPtr(_lex._nvalue); Lex(); break;
      case TK_FLOAT: e.k = ECONST; e.cval = SQObjectPtr(_lex._fvalue); Lex(); break;
      // cval is left at its default, null.
      case TK_NULL: e.k = ECONST; Lex(); break;
      case TK_TRUE: e.k = ECONST; e.cval = SQObjectPtr(true); Lex(); break;
      case TK_FALSE: e.k = ECONST; e.cval = SQObjectPtr(false); Lex(); break;
      case TK___LINE__: e.k = ECONST; e.cval = SQObjectPtr(_lex._currentline); Lex(); break;
      case TK___FILE__: e.k = ECONST; e.cval = _sourcename; Lex(); break;
      case TK_IDENTIFIER: {
        SQObjectPtr name(_shared->Str(_lex._svalue()));
        Lex();
        ResolveName(name, e);
        // An enum has to be followed by a member. The member's value replaces the table, so
        // nothing of the enum is looked up at run time.
        if (e.k == ECONST && e.cval._type == OT_TABLE) {
          // an enum: its members are resolved now
          if (_token != '.') { Error("expected '.'"); break; }
          Lex();
          SQObjectPtr member = ExpectId();
          if (_err) break;
          SQObjectPtr v;
          if (!_table(e.cval)->Get(member, v)) {
            Error("invalid constant [%s.%s]", _string(name)->_val, _string(member)->_val);
            break;
          }
          e.cval = v;
        }
        break;
      }
      case TK_THIS: e.k = ELOCAL; e.r = 0; Lex(); break;
      case TK_BASE: e.k = EBASE; Lex(); break;
      case TK_CONSTRUCTOR: {
        Lex();
        ResolveName(Str("constructor"), e);
        break;
      }
      case TK_DOUBLE_COLON: {
        Lex();
        SQInteger t = _fs->AllocReg();
        // The root table is loaded into a temporary and '::x' becomes an ordinary field of it, so
        // it can be read, assigned or called like other fields.
        Emit(SQInstruction(OP_LOADROOT, t));
        SQObjectPtr name = ExpectId();
        e.k = EFIELDK;
        e.r = t;
        e.key = Lit(name);
        break;
      }
      case '(': {
        Lex();
        CommaExpr(e);
        Expect(')');
        // Keeps the operand symbolic but marked: it can no longer be assigned, and a call on a
        // member treats it as a plain function.
        e.paren = true;
        break;
      }
      case '[': {
        Lex();
        SQInteger t = _fs->AllocReg();
        SQInteger at = Emit(SQInstruction(OP_NEWARRAY, t, 0));
        SQInteger n = 0;
        while (_token != ']' && !_err) {
          Exp v;
          Expression(v);
          SQInteger vr = ToAnyReg(v);
          Emit(SQInstruction(OP_APPEND, t, (int32_t)vr));
          FreeExp(v);
          n++;
          if (_token == ',') Lex();
        }
        // The element count is known only now, so it is written back into the instruction emitted
        // at the start.
        _fs->_instructions[(size_t)at]._arg1 = (int32_t)n;
        Expect(']');
        MakeTemp(e, t);
        break;
      }
      case '{': {
        Lex();
        SQInteger t = _fs->AllocReg();
        TableBody(t, '}', false);
        MakeTemp(e, t);
        break;
      }
      case TK_FUNCTION: {
        Lex();
        Expect('(');
        SQInteger t = _fs->AllocReg();
        CreateFunction(SQObjectPtr(), t, false);
        MakeTemp(e, t);
        break;
      }
      case '@': {
        Lex();
        Expect('(');
        SQInteger t = _fs->AllocReg();
        CreateFunction(SQObjectPtr(), t, true);
        MakeTemp(e, t);
        break;
      }
      case TK_CLASS: {
        Lex();
        SQInteger t = _fs->AllocReg();
        ClassExp(t);
        MakeTemp(e, t);
        break;
      }
      default:
        Error("expression expected");
        e.k = ECONST;
        break;
    }
  }

  // Applies suffixes from left to right. The last access stays symbolic in e, so in 'a.b.c' a and
  // b are read here, while c is left to whoever uses the result.
  void PostfixExpr(Exp& e) {
    Factor(e);
    for (;;) {
      if (_err) return;
      switch (_token) {
        case '.': {
          Lex();
          SQObjectPtr name = ExpectId();
          if (_err) return;
          if (e.k == ECONST && e.cval._type == OT_TABLE) {
            // enum member, resolved now
            SQObjectPtr v;
            if (_table(e.cval)->Get(name, v)) { e.cval = v; e.call = false; break; }
          }
          // Register 0 is 'this'. In parentheses it is treated as an ordinary object and takes the
          // field path below.
          if (e.k == ELOCAL && e.r == 0 && !e.paren) {
            // this.x falls back to the root table like a plain name
            Exp n;
            n.k = ENAME;
            n.key = Lit(name);
            e = n;
            break;
          }
          // Must be noted before ToAnyReg replaces the EBASE operand with a temporary.
          bool fb = e.k == EBASE;
          SQInteger r = ToAnyReg(e);
          Exp f;
          f.k = EFIELDK;
          f.r = r;
          f.key = Lit(name);
          f.frombase = fb;
          e = f;
          break;
        }
        case '[': {
          if (_lex._prevtoken == '\n') return;  // a new statement starting with an array
          Lex();
          SQInteger r = ToAnyReg(e);
          Exp k;
          Expression(k);
          Expect(']');
          Exp f;
          f.r = r;
          // 't["a"]' ends up like 't.a'. Other keys, such as floats or variables, are kept in a
          // register.
          if (k.k == ECONST && (k.cval._type == OT_STRING || k.cval._type == OT_INTEGER)) {
            f.k = EFIELDK;
            f.key = Lit(k.cval);
          } else {
            f.k = EFIELD;
            f.key = ToAnyReg(k);
          }
          e = f;
          break;
        }
        case TK_PLUSPLUS:
        case TK_MINUSMINUS: {
          // On a new line '++' belongs to the next statement, as its prefix operator.
          if (IsEndOfStatement()) return;
          SQInteger amount = _token == TK_PLUSPLUS ? 1 : -1;
          if (!IsAssignable(e)) { Error("can't '++' or '--' an expression"); return; }
          Lex();
          if (e.k == ELOCAL) {
            // The old value is saved before the addition, because it is the result. A statement
            // that discards it looks for exactly this pair of instructions.
            SQInteger t = _fs->AllocReg();
            Emit(SQInstruction(OP_MOVE, t, (int32_t)e.r));
            Emit(SQInstruction(OP_ADDI, e.r, amount, e.r));
            MakeTemp(e, t);
            return;
          }
          SQInteger t = _fs->AllocReg();
          Discharge(e, t);
          // The new value needs its own register, since t must keep the old one as the result.
          SQInteger t2 = _fs->AllocReg();
          Emit(SQInstruction(OP_ADDI, t2, amount, t));
          Store(e, t2);
          _fs->FreeReg(t2);
          {
            SQInteger tr = (e.k == EFIELD || e.k == EFIELDK) ? e.r : t;
            SQInteger tk = e.k == EFIELD ? e.key : t;
            CollapseTo(e, t, {tr, tk, t});
          }
          return;
        }
        case '(': {
          if (_lex._prevtoken == '\n' && false) return;
          Lex();
          CallExp(e);
          break;
        }
        default:
          return;
      }
    }
  }

  // Lays out a call in consecutive registers: function in f, 'this' in f + 1, arguments from f +
  // 2. For 'o.m(1, x)' with f = 5, register 5 holds the method, 6 holds o, 7 holds 1 and 8 holds
  // x; the count is 3 and the result comes back in 5.
  void CallExp(Exp& e) {
    SQInteger f;
    if (e.paren && (e.k == EFIELDK || e.k == EFIELD)) {
      // a parenthesised member is called plainly, with the caller's 'this'
      f = ToNextReg(e);
      SQInteger th = _fs->AllocReg();
      Emit(SQInstruction(OP_MOVE, th, 0));
    } else if (e.k == EFIELDK && !e.frombase) {
      // The object's register is freed first and may become f itself. One instruction then fills
      // both f and f + 1, so the second register is reserved without being loaded here.
      FreeExp(e);
      f = _fs->AllocReg();
      _fs->AllocReg();
      Emit(SQInstruction(OP_PREPCALLK, f, (int32_t)e.key, e.r));
    } else if (e.k == EFIELD) {
      FreeExp(e);
      f = _fs->AllocReg();
      _fs->AllocReg();
      Emit(SQInstruction(OP_PREPCALL, f, (int32_t)e.key, e.r));
    } else {
      // Plain functions and members of 'base' get the caller's own 'this' from register 0.
      f = ToNextReg(e);
      SQInteger th = _fs->AllocReg();
      Emit(SQInstruction(OP_MOVE, th, 0));
    }
    SQInteger nargs = 1;
    while (_token != ')' && !_err) {
      Exp a;
      Expression(a);
      // Copies even locals, because the arguments have to be adjacent and in order.
      SQInteger ar = ToNextReg(a);
      _fs->_freereg = ar + 1;
      nargs++;
      if (_token == ',') {
        Lex();
        if (_token == ')') { Error("expression expected, found ')'"); return; }
      }
    }
    Expect(')');
    SQInteger line = Line();
    _fs->Emit(SQInstruction(OP_CALL, f, (int32_t)f, nargs), line);
    // Drops the arguments and 'this'; the result takes the place of the function.
    _fs->_freereg = f + 1;
    MakeTemp(e, f);
    e.call = true;
  }

  // Table literal body: key = value, [expr] = value, "key": value, function name() {}
  void TableBody(SQInteger t, SQInteger terminator, bool isclass) {
    (void)isclass;
    // The slot count is 0 here and is filled in at the end. Attribute lists are parsed by the same
    // code, with a different terminator.
    SQInteger nt = Emit(SQInstruction(OP_NEWTABLE, t, 0));
    SQInteger n = 0;
    while (_token != terminator && !_err) {
      SQInteger kr = _fs->AllocReg();
      SQInteger vr;
      if (_token == TK_FUNCTION) {
        Lex();
        SQObjectPtr name = ExpectId();
        LoadConst(name, kr);
        Expect('(');
        vr = _fs->AllocReg();
        CreateFunction(name, vr, false);
      } else if (_token == '[') {
        Lex();
        Exp k;
        CommaExpr(k);
        Expect(']');
        // The key register was allocated before the expression, so the computed key is brought
        // down to it and anything above is released.
        ToReg(k, kr);
        _fs->_freereg = kr + 1;
        Expect('=');
        Exp v;
        Expression(v);
        vr = ToNextReg(v);
        _fs->_freereg = vr + 1;
      } else if (_token == TK_STRING_LITERAL) {
        SQObjectPtr name(_shared->Str(_lex._svalue(), (SQInteger)_lex._longstr.size()));
        Lex();
        LoadConst(name, kr);
        Expect(':');
        Exp v;
        Expression(v);
        vr = ToNextReg(v);
        _fs->_freereg = vr + 1;
      } else {
        SQObjectPtr name = ExpectId();
        if (_err) return;
        LoadConst(name, kr);
        Expect('=');
        Exp v;
        Expression(v);
        vr = ToNextReg(v);
        _fs->_freereg = vr + 1;
      }
      Emit(SQInstruction(OP_NEWSLOT, SQ_NOTARGET, (int32_t)t, kr, vr));
      // Releases the key and value together, so a long literal needs no more registers than its
      // largest entry.
      _fs->_freereg = kr;
      n++;
      if (_token == ',') Lex();
    }
    _fs->_instructions[(size_t)nt]._arg1 = (int32_t)n;
    Expect(terminator);
  }

  // class [extends base] [</ attrs />] { members }; the class ends up in register t.
  void ClassExp(SQInteger t) {
    // Missing parts have their own markers: -1 for no base class and SQ_NOTARGET for no
    // attributes.
    SQInteger basereg = -1, attrreg = SQ_NOTARGET;
    if (_token == TK_EXTENDS) {
      Lex();
      Exp b;
      Expression(b);
      basereg = ToNextReg(b);
      _fs->_freereg = basereg + 1;
    }
    if (_token == TK_ATTR_OPEN) {
      Lex();
      attrreg = _fs->AllocReg();
      TableBody(attrreg, TK_ATTR_CLOSE, false);
    }
    Expect('{');
    // Emitted after the base and the attributes have been evaluated and before any member, as
    // members are added to the finished class object.
    Emit(SQInstruction(OP_CLASS, t, (int32_t)basereg, (int)attrreg));
    // The base and attribute registers are no longer needed; members use the registers just above
    // the class.
    _fs->_freereg = t + 1;
    while (_token != '}' && !_err) {
      bool isstatic = false;
      SQInteger ar = -1;
      if (_token == TK_ATTR_OPEN) {
        Lex();
        ar = _fs->AllocReg();
        TableBody(ar, TK_ATTR_CLOSE, false);
      }
      if (_token == TK_STATIC) { isstatic = true; Lex(); }
      if (ar < 0) {
        // no attributes: null, so the key still sits right above the attributes
        ar = _fs->AllocReg();
        Emit(SQInstruction(OP_LOADNULLS, ar, 1));
      }
      SQInteger kr = _fs->AllocReg();
      SQInteger vr;
      if (_token == TK_FUNCTION) {
        Lex();
        SQObjectPtr name = ExpectId();
        LoadConst(name, kr);
        Expect('(');
        vr = _fs->AllocReg();
        CreateFunction(name, vr, false);
      } else if (_token == TK_CONSTRUCTOR) {
        Lex();
        SQObjectPtr name = Str("constructor");
        LoadConst(name, kr);
        Expect('(');
        vr = _fs->AllocReg();
        CreateFunction(name, vr, false);
      } else if (_token == '[') {
        Lex();
        Exp k;
        CommaExpr(k);
        Expect(']');
        ToReg(k, kr);
        _fs->_freereg = kr + 1;
        Expect('=');
        Exp v;
        Expression(v);
        vr = ToNextReg(v);
      } else {
        SQObjectPtr name = ExpectId();
        if (_err) return;
        LoadConst(name, kr);
        Expect('=');
        Exp v;
        Expression(v);
        vr = ToNextReg(v);
      }
      // bit 0: the register below the key holds the attributes (null when none)
      int flags = (isstatic ? 2 : 0) | 1;
      // The first operand carries the flags, not a destination: 1 for an ordinary member and 3 for
      // a static one.
      Emit(SQInstruction(OP_NEWMEMBER, flags, (int32_t)t, kr, vr));
      _fs->_freereg = ar;
      if (_token == ';' || _token == ',') Lex();
    }
    Expect('}');
    _fs->_freereg = t + 1;
    (void)attrreg;
  }

  // Compiles a function whose '(' was consumed; the closure is created into register reg.
  void CreateFunction(const SQObjectPtr& name, SQInteger reg, bool lambda) {
    SQFuncState* parent = _fs;
    // The link to the parent lets names inside the function resolve to variables around it. The
    // new state has its own loop list, so a break cannot reach a loop outside the function.
    SQFuncState fs(_shared, parent, &_err);
    fs._name = name;
    fs._sourcename = _sourcename;
    fs._parameters.push_back(Str("this"));
    fs.PushLocal(Str("this"));
    fs._nparams = 1;
    std::vector<SQInteger> defregs;
    SQInteger ndef = 0;
    _fs = &fs;
    while (_token != ')' && !_err) {
      if (_token == TK_VARPARAMS) {
        Lex();
        fs._varparams = true;
        if (_token != ')') { Error("expected ')'"); break; }
        break;
      }
      SQObjectPtr pname = ExpectId();
      if (_err) break;
      fs._parameters.push_back(pname);
      fs.PushLocal(pname);
      fs._nparams++;
      if (_token == '=') {
        Lex();
        // default values are evaluated in the enclosing function
        _fs = parent;
        Exp d;
        Expression(d);
        SQInteger dr = ToNextReg(d);
        // Each default value keeps its register in the parent until OP_CLOSURE runs; the numbers
        // collected in defregs tell where to find them.
        parent->_freereg = dr + 1;
        defregs.push_back(dr);
        _fs = &fs;
        ndef++;
      } else if (ndef > 0) {
        Error("expected '='");
        break;
      }
      if (_token == ',') Lex();
      else if (_token != ')') { Error("expected ')'"); break; }
    }
    Expect(')');
    if (fs._varparams) {
      if (ndef > 0) {
        Error("function with default parameters cannot have variable number of parameters");
      }
      fs._parameters.push_back(Str("vargv"));
      fs.PushLocal(Str("vargv"));
      // Added to the parameter list only; it takes no register.
      fs._parameters.push_back(Str("..."));
    }
    fs._defaultparams = defregs;
    if (lambda) {
      Exp e;
      Expression(e);
      SQInteger r = ToAnyReg(e);
      // A lambda body is one expression, and its value is returned.
      if (!_err) Emit(SQInstruction(OP_RETURN, 1, (int32_t)r));
    } else {
      if (_token != '{' && !_err) Error("expected '{'");
      Statement();
    }
    // Ends a body that runs off its end; such a function returns no value.
    Emit(SQInstruction(OP_RETURN, SQ_NOTARGET, 0));
    fs.PopLocals(0);
    // Restored before the error check, because fs is a local and must not stay the current
    // function after this returns.
    _fs = parent;
    if (_err) return;
    SQFunctionProto* p = fs.BuildProto();
    parent->_functions.push_back(SQObjectPtr(p));
    // Runs in the parent and refers to the prototype by its position in the parent's list. reg has
    // to be allocated before any default value, so that the values lie above it.
    Emit(SQInstruction(OP_CLOSURE, reg, (int32_t)parent->_functions.size() - 1));
    // Releases the registers of the default values.
    parent->_freereg = reg + 1;
  }
};

}  // namespace

// Writes out only on success, and err, errline and errcolumn only on failure. A null source name
// is replaced by a fixed one.
bool SQ_Compile(SQVM* vm, SQLEXREADFUNC rg, SQUserPointer up, const char* sourcename, SQObjectPtr& out,
                SQObjectPtr& err, SQInteger& errline, SQInteger& errcolumn) {
  Compiler c(vm, sourcename ? sourcename : "unnamedbuffer");
  if (c.Compile(rg, up, out)) return true;
  // The text is still empty if the code generator raised the flag and no token was read
  // afterwards; line and column are then 0.
  err = SQObjectPtr(vm->_sharedstate->Str(c._errmsg.empty() ? "too many local variables" : c._errmsg.c_str()));
  errline = c._errline;
  errcolumn = c._errcol;
  return false;
}
