// Compiled functions: code, constants, nested prototypes and debug information.
#pragma once
#include <vector>
#include "sqobject.h"
#include "sqopcodes.h"

enum SQOuterType { otLOCAL = 0, otOUTER = 1 };

struct SQOuterVar {
  SQObjectPtr _name;
  SQInteger _src;  // register of the enclosing function, or its outer index
  SQOuterType _type;
};

struct SQLocalVarInfo {
  SQObjectPtr _name;
  SQInteger _start_op;
  SQInteger _end_op;
  SQInteger _pos;
};

struct SQLineInfo {
  SQInteger _line;
  SQInteger _op;
};

struct SQFunctionProto : public SQRefCounted {
  SQObjectPtr _name;
  SQObjectPtr _sourcename;
  std::vector<SQInstruction> _instructions;
  std::vector<SQObjectPtr> _literals;
  std::vector<SQObjectPtr> _functions;  // nested prototypes
  std::vector<SQObjectPtr> _parameters;  // names, 'this' first
  std::vector<SQOuterVar> _outervalues;
  std::vector<SQLocalVarInfo> _localvarinfos;
  std::vector<SQLineInfo> _lineinfos;
  std::vector<SQInteger> _defaultparams;  // registers holding default values at closure time
  SQInteger _nparams = 0;  // including 'this'
  SQInteger _stacksize = 0;
  bool _varparams = false;
  bool _bgenerator = false;
  // The argument count of the loop's plain call (no varargs, no generator, no defaults
  // taken), or -1: such calls go the general way. Set by UpdateCallShape.
  SQInteger _simplenargs = -1;
  void UpdateCallShape() { _simplenargs = _varparams || _bgenerator ? -1 : _nparams; }
  void Release() override { delete this; }
  SQInteger GetLine(const SQInstruction* curr) const;
};
