// Value type and the reference-counting base of every heap object.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include "squirrel.h"

struct SQSharedState;
struct SQCollectable;

// Marks used by the cycle collector.
struct GCVisitor;

struct SQRefCounted {
  SQUnsignedInteger _uiRef = 0;
  bool _collectable = false;  // an SQCollectable
  bool _hasweakref = false;   // GetWeakRef made one (kept aside: few objects have one)
  bool _gcmarked = false;     // reachable, while the cycle collector runs
  SQRefCounted() = default;
  SQRefCounted(const SQRefCounted&) = delete;
  SQRefCounted& operator=(const SQRefCounted&) = delete;
  virtual ~SQRefCounted();
  // Called when the last reference goes: frees the object.
  virtual void Release() = 0;
  // Returns the (single, shared) weak reference to this object.
  SQWeakRef* GetWeakRef(SQObjectType type);
  // Called by the weak reference when it dies before its target.
  void ForgetWeakRef();
};

// Heap objects that can take part in reference cycles: linked into the shared state's list
// so the cycle collector can find them.
struct SQCollectable : public SQRefCounted {
  SQCollectable() { _collectable = true; }
  SQCollectable* _gcnext = nullptr;
  // While the cycle collector runs (it allocates nothing, so no object is linked or unlinked
  // meanwhile) these two fields hold its scratch: the references not explained by other
  // objects, and the link of its stack of objects to visit. It restores them after.
  union {
    SQCollectable* _gcprev = nullptr;
    intptr_t _gcrefs;
  };
  union {
    SQSharedState* _sharedstate = nullptr;
    SQCollectable* _gcvisitnext;
  };
  // Visits every reference the object owns.
  virtual void Traverse(GCVisitor& v) = 0;
  // Drops every owned reference (breaks cycles of unreachable objects).
  virtual void Finalize() = 0;
  void Link(SQSharedState* ss);
  void Unlink();
};

struct GCVisitor {
  virtual ~GCVisitor() = default;
  virtual void Visit(const SQObject& o) = 0;
};

// Frees objects whose count reached zero; deep chains are released iteratively.
void sq_releaseref(SQRefCounted* p);

inline void __AddRef(SQObjectType t, const SQObjectValue& v) {
  if (ISREFCOUNTED(t)) v.pRefCounted->_uiRef++;
}
inline void __Release(SQObjectType t, SQObjectValue v) {
  if (ISREFCOUNTED(t)) {
    if (--v.pRefCounted->_uiRef == 0) sq_releaseref(v.pRefCounted);
  }
}

#define _RAWVAL(o) ((o)._unVal.raw)
#define _integer(o) ((o)._unVal.nInteger)
#define _float(o) ((o)._unVal.fFloat)
#define _string(o) ((o)._unVal.pString)
#define _table(o) ((o)._unVal.pTable)
#define _array(o) ((o)._unVal.pArray)
#define _closure(o) ((o)._unVal.pClosure)
#define _nativeclosure(o) ((o)._unVal.pNativeClosure)
#define _generator(o) ((o)._unVal.pGenerator)
#define _userdata(o) ((o)._unVal.pUserData)
#define _userpointer(o) ((o)._unVal.pUserPointer)
#define _thread(o) ((o)._unVal.pThread)
#define _funcproto(o) ((o)._unVal.pFunctionProto)
#define _class(o) ((o)._unVal.pClass)
#define _instance(o) ((o)._unVal.pInstance)
#define _weakref(o) ((o)._unVal.pWeakRef)
#define _outer(o) ((o)._unVal.pOuter)
#define _refcounted(o) ((o)._unVal.pRefCounted)
#define _rawtype(o) (_RAW_TYPE((o)._type))

template <class T> struct SQTypeOf;
#define SQ_TYPEOF(T, OT) \
  template <> struct SQTypeOf<T> { static constexpr SQObjectType type = OT; };
SQ_TYPEOF(SQTable, OT_TABLE)
SQ_TYPEOF(SQArray, OT_ARRAY)
SQ_TYPEOF(SQString, OT_STRING)
SQ_TYPEOF(SQClosure, OT_CLOSURE)
SQ_TYPEOF(SQNativeClosure, OT_NATIVECLOSURE)
SQ_TYPEOF(SQGenerator, OT_GENERATOR)
SQ_TYPEOF(SQUserData, OT_USERDATA)
SQ_TYPEOF(SQVM, OT_THREAD)
SQ_TYPEOF(SQFunctionProto, OT_FUNCPROTO)
SQ_TYPEOF(SQClass, OT_CLASS)
SQ_TYPEOF(SQInstance, OT_INSTANCE)
SQ_TYPEOF(SQWeakRef, OT_WEAKREF)
SQ_TYPEOF(SQOuter, OT_OUTER)
#undef SQ_TYPEOF

// The value field of an integer, float or bool made whole in a register and then stored at
// once: a later 8-byte read of the value (a copy) can then be served from that one store,
// where a zeroing store followed by a 4-byte store would stall it.
inline SQObjectValue SQ_IntValue(SQInteger i) {
  SQObjectValue v;
  v.raw = 0;
  v.nInteger = i;
  return v;
}
inline SQObjectValue SQ_FloatValue(SQFloat f) {
  SQObjectValue v;
  v.raw = 0;
  v.fFloat = f;
  return v;
}

// Owning value: copies keep the reference count right.
struct SQObjectPtr : public SQObject {
  SQObjectPtr() { _type = OT_NULL; _unVal.raw = 0; }
  SQObjectPtr(const SQObjectPtr& o) { _type = o._type; _unVal = o._unVal; __AddRef(_type, _unVal); }
  SQObjectPtr(SQObjectPtr&& o) noexcept {
    _type = o._type; _unVal = o._unVal; o._type = OT_NULL; o._unVal.raw = 0;
  }
  SQObjectPtr(const SQObject& o) { _type = o._type; _unVal = o._unVal; __AddRef(_type, _unVal); }
  explicit SQObjectPtr(SQInteger i) { _type = OT_INTEGER; _unVal = SQ_IntValue(i); }
  explicit SQObjectPtr(SQFloat f) { _type = OT_FLOAT; _unVal = SQ_FloatValue(f); }
  explicit SQObjectPtr(bool b) { _type = OT_BOOL; _unVal = SQ_IntValue(b ? 1 : 0); }
  explicit SQObjectPtr(SQUserPointer p) { _type = OT_USERPOINTER; _unVal.raw = 0; _unVal.pUserPointer = p; }
template <class T, class = decltype(SQTypeOf<T>::type)>
  SQObjectPtr(T* p) {
    _type = SQTypeOf<T>::type;
    _unVal.raw = 0;
    _unVal.pRefCounted = p;
    p->_uiRef++;
  }
  ~SQObjectPtr() { __Release(_type, _unVal); }
  SQObjectPtr& operator=(const SQObjectPtr& o) {
    SQObjectType t = _type; SQObjectValue v = _unVal;
    _type = o._type; _unVal = o._unVal;
    __AddRef(_type, _unVal);
    __Release(t, v);
    return *this;
  }
  SQObjectPtr& operator=(SQObjectPtr&& o) noexcept {
    if (this != &o) {
      SQObjectType t = _type; SQObjectValue v = _unVal;
      _type = o._type; _unVal = o._unVal; o._type = OT_NULL; o._unVal.raw = 0;
      __Release(t, v);
    }
    return *this;
  }
  SQObjectPtr& operator=(const SQObject& o) {
    SQObjectType t = _type; SQObjectValue v = _unVal;
    _type = o._type; _unVal = o._unVal;
    __AddRef(_type, _unVal);
    __Release(t, v);
    return *this;
  }
  void SetInt(SQInteger i) {
    SQObjectType t = _type; SQObjectValue v = _unVal;
    _type = OT_INTEGER; _unVal = SQ_IntValue(i);
    __Release(t, v);
  }
  void SetFloat(SQFloat f) {
    SQObjectType t = _type; SQObjectValue v = _unVal;
    _type = OT_FLOAT; _unVal = SQ_FloatValue(f);
    __Release(t, v);
  }
  void SetBool(bool b) {
    SQObjectType t = _type; SQObjectValue v = _unVal;
    _type = OT_BOOL; _unVal = SQ_IntValue(b ? 1 : 0);
    __Release(t, v);
  }
  void Null() {
    SQObjectType t = _type; SQObjectValue v = _unVal;
    _type = OT_NULL; _unVal.raw = 0;
    __Release(t, v);
  }
  bool IsNull() const { return _type == OT_NULL; }
};

inline SQObjectPtr MakeInt(SQInteger i) { return SQObjectPtr(i); }
// Float to integer without undefined behaviour: out of range and NaN give the most negative
// integer, which is what the hardware conversion gives and scripts see elsewhere.
inline SQInteger SQ_FloatToInteger(SQFloat f) {
  return (f >= -2147483648.0f && f < 2147483648.0f) ? (SQInteger)f : (SQInteger)INT32_MIN;
}

// Values read out of containers: a weak reference reads as its referent.
inline const SQObject& RealVal(const SQObject& o);

// A "falsy" value: null, 0, 0.0, false.
inline bool SQ_IsFalse(const SQObject& o) {
  if (!(o._type & SQOBJECT_CANBEFALSE)) return false;
  if (o._type == OT_FLOAT) return o._unVal.fFloat == 0.0f;
  if (o._type == OT_NULL) return true;
  return o._unVal.nInteger == 0;
}

// Type name as typeof reports it.
const char* GetTypeName(SQObjectType t);
