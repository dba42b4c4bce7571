// Script closures, native closures, captured variables (outers) and generators.
#pragma once
#include <memory>
#include <vector>
#include "sqobject.h"
#include "sqfuncproto.h"
#include "sqlibhelpers.h"

struct SQClass;

struct SQOuter : public SQCollectable {
  SQObjectPtr* _valptr;  // the stack slot while open, &_value once closed
  SQInteger _idx;        // stack index while open
  SQObjectPtr _value;
  SQOuter* _next = nullptr;  // open-outer list of the owning VM or generator
  static SQOuter* Create(SQSharedState* ss, SQObjectPtr* slot) {
    SQOuter* o = new SQOuter();
    o->_valptr = slot;
    o->_idx = 0;
    o->Link(ss);
    return o;
  }
  void Release() override { Unlink(); delete this; }
  void Traverse(GCVisitor& v) override { v.Visit(_value); }
  void Finalize() override { _value.Null(); }
};

struct SQClosure : public SQCollectable {
  SQObjectPtr _function;  // SQFunctionProto
  SQObjectPtr _env;       // weak reference to the bound environment, or null
  SQObjectPtr _root;      // root table seen by the closure
  SQClass* _base = nullptr;  // class the closure was added to (for 'base')
  std::vector<SQObjectPtr> _outervalues;
  std::vector<SQObjectPtr> _defaultparams;
  static SQClosure* Create(SQSharedState* ss, SQFunctionProto* fp, const SQObjectPtr& root) {
    std::unique_ptr<SQClosure> c(new SQClosure());  // freed if its vectors cannot be had
    c->_function = fp;
    c->_root = root;
    c->_outervalues.resize(fp->_outervalues.size());
    c->_defaultparams.resize(fp->_defaultparams.size());
    c->Link(ss);
    return c.release();
  }
  SQFunctionProto* proto() const { return _funcproto(_function); }
  ~SQClosure() override;
  void Release() override { Unlink(); delete this; }
  void Traverse(GCVisitor& v) override;
  void Finalize() override;
  SQClosure* Clone();
  void SetBase(SQClass* b);
};

struct SQNativeClosure : public SQCollectable {
  SQFUNCTION _function = nullptr;
  SQIntrinsic _intrinsic = SQI_NONE;
  double (*_math1)(double) = nullptr;  // the function of SQI_MATH_1, SQI_MATH_2
  double (*_math2)(double, double) = nullptr;
  SQObjectPtr _name;
  SQObjectPtr _env;
  SQObjectPtr _root;
  std::vector<SQObjectPtr> _outervalues;
  std::vector<SQInteger> _typecheck;
  SQInteger _nparamscheck = 0;
  static SQNativeClosure* Create(SQSharedState* ss, SQFUNCTION f, SQInteger nouters) {
    std::unique_ptr<SQNativeClosure> c(new SQNativeClosure());
    c->_function = f;
    c->_outervalues.resize((size_t)nouters);
    c->Link(ss);
    return c.release();
  }
  void Release() override { Unlink(); delete this; }
  void Traverse(GCVisitor& v) override {
    v.Visit(_env); v.Visit(_root);
    for (auto& o : _outervalues) v.Visit(o);
  }
  void Finalize() override { _env.Null(); _root.Null(); _outervalues.clear(); }
  SQNativeClosure* Clone();
};

struct SQExceptionTrap {
  SQInteger _stackbase;
  SQInteger _stacksize;
  const SQInstruction* _ip;
  SQInteger _extarget;
};

enum SQGeneratorState { eRunning, eSuspended, eDead };

struct SQGenerator : public SQCollectable {
  SQObjectPtr _closure;
  std::vector<SQObjectPtr> _stack;  // saved frame while suspended
  std::vector<SQExceptionTrap> _etraps;
  SQObjectPtr _this_weak;  // suspended generators hold 'this' weakly
  const SQInstruction* _ip = nullptr;
  SQInteger _target = -1;
  SQOuter* _openouters = nullptr;  // outers pointing into _stack while suspended
  SQGeneratorState _state = eRunning;
  static SQGenerator* Create(SQSharedState* ss, SQClosure* c) {
    SQGenerator* g = new SQGenerator();
    g->_closure = c;
    g->Link(ss);
    return g;
  }
  ~SQGenerator() override;
  void Release() override { Unlink(); delete this; }
  void Traverse(GCVisitor& v) override;
  void Finalize() override;
  void Kill();
};
