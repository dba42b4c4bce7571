// Arrays, user data and weak references.
#pragma once
#include <memory>
#include <vector>
#include "sqobject.h"
#include "sqvalues.h"

struct SQArray : public SQCollectable {
  SQValueVector _values;
  // An array of n nulls, with room for at least capacity values. Up to kInlineValues of them
  // are allocated together with the array.
  static SQArray* Create(SQSharedState* ss, SQInteger n, SQInteger capacity = 0);
  void Release() override;
  void Traverse(GCVisitor& v) override { for (auto& o : _values) v.Visit(o); }
  void Finalize() override { _values.Drop(); }
  SQInteger Size() const { return (SQInteger)_values.size(); }

 private:
  static constexpr SQInteger kInlineValues = 8;
  SQArray() = default;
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
