// Code generation state of one function being compiled: registers, locals, outers, literals.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "sqfuncproto.h"
#include "sqobject.h"

struct SQLocalVar {
  SQObjectPtr _name;
  SQInteger _pos;
  SQInteger _start_op;
  bool _captured = false;
};

struct SQLoopInfo {
  std::vector<SQInteger> _breaks;
  std::vector<SQInteger> _continues;
  SQInteger _breakclose;     // first register closed by break
  SQInteger _continueclose;  // first register closed by continue
  SQInteger _ntraps;         // traps active when the loop started
  bool _isswitch;
};

struct SQFuncState {
  SQSharedState* _shared;
  SQFuncState* _parent;
  std::vector<SQInstruction> _instructions;
  std::vector<SQObjectPtr> _literals;
  std::map<std::pair<SQInteger, SQRawObjectVal>, SQInteger> _literalmap;
  std::vector<SQLocalVar> _vlocals;
  std::vector<SQLocalVarInfo> _localvarinfos;
  std::vector<SQOuterVar> _outervalues;
  std::vector<SQObjectPtr> _functions;
  std::vector<SQObjectPtr> _parameters;
  std::vector<SQInteger> _defaultparams;
  std::vector<SQLineInfo> _lineinfos;
  std::vector<SQLoopInfo> _loops;
  SQInteger _freereg = 0;
  SQInteger _stacksize = 0;
  SQInteger _ntraps = 0;
  SQInteger _lastline = -1;
  SQInteger _nparams = 0;
  bool _varparams = false;
  bool _bgenerator = false;
  bool* _err;
  SQObjectPtr _name;
  SQObjectPtr _sourcename;

  SQFuncState(SQSharedState* ss, SQFuncState* parent, bool* err);
  SQInteger GetCurrentPos() const { return (SQInteger)_instructions.size() - 1; }
  SQInteger Emit(const SQInstruction& i, SQInteger line);
  // With debug information on, a LINE instruction even on an unchanged line: loop heads get
  // one so that a hook sees every iteration.
  void MarkLine(SQInteger line);
  SQInteger AllocReg();
  void FreeReg(SQInteger r);
  SQInteger PushLocal(const SQObjectPtr& name);  // declares a local at the next register
  void PopLocals(SQInteger nlocals);              // closes the scope down to nlocals locals
  SQInteger GetLocal(const SQObject& name);
  SQInteger GetOuter(const SQObject& name);
  SQInteger GetLiteral(const SQObject& o);
  bool AnyCapturedFrom(SQInteger nlocals) const;
  SQInteger FirstLocalReg(SQInteger nlocals) const;
  SQFunctionProto* BuildProto();
};
