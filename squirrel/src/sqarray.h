// Arrays, user data and weak references.
#pragma once
#include <memory>
#include <vector>
#include "sqobject.h"

struct SQArray : public SQCollectable {
  std::vector<SQObjectPtr> _values;
  static SQArray* Create(SQSharedState* ss, SQInteger n) {
    std::unique_ptr<SQArray> a(new SQArray());  // freed if its values cannot be had
    a->_values.resize((size_t)n);
    a->Link(ss);
    return a.release();
  }
  void Release() override { Unlink(); delete this; }
  void Traverse(GCVisitor& v) override { for (auto& o : _values) v.Visit(o); }
  void Finalize() override { std::vector<SQObjectPtr> tmp; tmp.swap(_values); }
  SQInteger Size() const { return (SQInteger)_values.size(); }
};

struct SQUserData : public SQCollectable {
  SQTable* _delegate = nullptr;
  SQUserPointer _typetag = nullptr;
  SQRELEASEHOOK _hook = nullptr;
  SQInteger _size = 0;
  alignas(8) unsigned char* _data = nullptr;
  static SQUserData* Create(SQSharedState* ss, SQInteger size);
  ~SQUserData() override;
  void Release() override;
  void Traverse(GCVisitor& v) override;
  void Finalize() override;
  void SetDelegate(SQTable* t);
};

// The one weak reference of an object; its target becomes null when the object dies.
struct SQWeakRef : public SQRefCounted {
  SQObject _obj;
  void Release() override {
    if (ISREFCOUNTED(_obj._type)) _obj._unVal.pRefCounted->ForgetWeakRef();
    delete this;
  }
};

inline const SQObject& RealVal(const SQObject& o) {
  return o._type == OT_WEAKREF ? o._unVal.pWeakRef->_obj : o;
}
