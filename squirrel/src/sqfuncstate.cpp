/*
 * Collects the code of one function while it is compiled and copies it into a prototype at the
 * end. Registers work as a stack: locals fill the bottom in order of declaration, temporaries lie
 * above them, and _stacksize keeps the highest use. A name that is no local is sought through the
 * _parent chain. Running out of registers sets the shared _err flag but still yields an index in
 * range.
 */
#include "sqfuncstate.h"
#include <memory>
#include "sqstate.h"
#include "sqstring.h"

SQFuncState::SQFuncState(SQSharedState* ss, SQFuncState* parent, bool* err)
    : _shared(ss), _parent(parent), _err(err) {}

// Returns the index of i itself, not of a marker before it. With 5 instructions, debug information
// on and a new line, the line entry and the OP_LINE get index 5, and i gets 6, which is returned.
SQInteger SQFuncState::Emit(const SQInstruction& i, SQInteger line) {
  if (line != _lastline) {
    _lineinfos.push_back({line, (SQInteger)_instructions.size()});
    _lastline = line;
    // jumps are patched by instruction index, so the marker never breaks one
    if (_shared->_debuginfo && i.op != OP_LINE) _instructions.push_back(SQInstruction(OP_LINE, 0, (int32_t)line));
  }
  _instructions.push_back(i);
  return (SQInteger)_instructions.size() - 1;
}

void SQFuncState::MarkLine(SQInteger line) {
  if (!_shared->_debuginfo) return;
  if (line != _lastline) {
    _lineinfos.push_back({line, (SQInteger)_instructions.size()});
    _lastline = line;
  }
  _instructions.push_back(SQInstruction(OP_LINE, 0, (int32_t)line));
}

SQInteger SQFuncState::AllocReg() {
  SQInteger r = _freereg;
  if (r >= SQ_MAXREGS) {
    *_err = true;
    return SQ_MAXREGS - 1;
  }
  _freereg++;
  if (_freereg > _stacksize) _stacksize = _freereg;
  return r;
}

// Frees just the topmost temporary, so temporaries must go in reverse order. With 2 locals and
// _freereg at 4, freeing 2 first does nothing; freeing 3 and then 2 brings it down to 2.
void SQFuncState::FreeReg(SQInteger r) {
  if (r == _freereg - 1 && r >= (SQInteger)_vlocals.size()) _freereg--;
}

SQInteger SQFuncState::PushLocal(const SQObjectPtr& name) {
  SQInteger pos = (SQInteger)_vlocals.size();
  if (pos >= SQ_MAXREGS) { *_err = true; pos = SQ_MAXREGS - 1; }
  SQLocalVar lv;
  lv._name = name;
  lv._pos = pos;
  // GetCurrentPos is the last emitted index, so the local's range starts at the next instruction.
  lv._start_op = GetCurrentPos() + 1;
  _vlocals.push_back(lv);
  if (_freereg < (SQInteger)_vlocals.size()) _freereg = (SQInteger)_vlocals.size();
  if (_freereg > _stacksize) _stacksize = _freereg;
  return pos;
}

bool SQFuncState::AnyCapturedFrom(SQInteger nlocals) const {
  for (size_t i = (size_t)nlocals; i < _vlocals.size(); i++)
    if (_vlocals[i]._captured) return true;
  return false;
}

void SQFuncState::PopLocals(SQInteger nlocals) {
  while ((SQInteger)_vlocals.size() > nlocals) {
    SQLocalVar& lv = _vlocals.back();
    if (lv._name._type == OT_STRING) {
      SQLocalVarInfo info;
      info._name = lv._name;
      info._start_op = lv._start_op;
      info._end_op = GetCurrentPos();
      info._pos = lv._pos;
      _localvarinfos.push_back(info);
    }
    _vlocals.pop_back();
  }
  _freereg = (SQInteger)_vlocals.size();
}

SQInteger SQFuncState::GetLocal(const SQObject& name) {
  // Backwards, so that an inner local hides an outer one of the same name.
  for (SQInteger i = (SQInteger)_vlocals.size() - 1; i >= 0; i--) {
    if (_vlocals[(size_t)i]._name._type == OT_STRING && SQ_StringEq(_vlocals[(size_t)i]._name._unVal.pString, name._unVal.pString))
      return i;
  }
  return -1;
}

// Finding a name further out adds an entry to the functions in between. If C is inside B inside A
// and C uses A's local x, B gets an otLOCAL entry with x's register, and C an otOUTER entry with
// the index of B's entry.
SQInteger SQFuncState::GetOuter(const SQObject& name) {
  for (size_t i = 0; i < _outervalues.size(); i++)
    if (SQ_StringEq(_outervalues[i]._name._unVal.pString, name._unVal.pString)) return (SQInteger)i;
  if (!_parent) return -1;
  SQInteger l = _parent->GetLocal(name);
  SQOuterVar ov;
  ov._name = name;
  if (l >= 0) {
    _parent->_vlocals[(size_t)l]._captured = true;
    ov._type = otLOCAL;
    ov._src = _parent->_vlocals[(size_t)l]._pos;
  } else {
    SQInteger o = _parent->GetOuter(name);
    if (o < 0) return -1;
    ov._type = otOUTER;
    ov._src = o;
  }
  _outervalues.push_back(ov);
  return (SQInteger)_outervalues.size() - 1;
}

SQInteger SQFuncState::GetLiteral(const SQObject& o) {
  // The type is part of the key, since an integer and a float can share the same raw bits.
  auto key = std::make_pair((SQInteger)o._type, o._unVal.raw);
  auto it = _literalmap.find(key);
  if (it != _literalmap.end()) return it->second;
  SQInteger idx = (SQInteger)_literals.size();
  _literals.push_back(SQObjectPtr(o));
  _literalmap[key] = idx;
  return idx;
}

SQFunctionProto* SQFuncState::BuildProto() {
  std::unique_ptr<SQFunctionProto> p(new SQFunctionProto());  // freed if a copy fails
  p->_name = _name;
  p->_sourcename = _sourcename;
  p->_instructions = _instructions;
  p->_literals = _literals;
  p->_functions = _functions;
  p->_parameters = _parameters;
  p->_outervalues = _outervalues;
  p->_localvarinfos = _localvarinfos;
  p->_lineinfos = _lineinfos;
  p->_defaultparams = _defaultparams;
  p->_nparams = _nparams;
  p->_stacksize = _stacksize;
  p->_varparams = _varparams;
  p->_bgenerator = _bgenerator;
  p->UpdateCallShape();
  return p.release();
}
