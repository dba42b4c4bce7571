// Hash table with chaining inside one node array (collisions move into free nodes).
#pragma once
#include "sqobject.h"
#include "sqstring.h"
#include "sqarray.h"

inline SQHash HashKey(const SQObject& k) {
  switch (k._type) {
    case OT_STRING: return k._unVal.pString->Hash();
    case OT_INTEGER: return (SQHash)k._unVal.nInteger;
    case OT_FLOAT: { uint32_t b; memcpy(&b, &k._unVal.fFloat, 4); return b ^ (b >> 15); }
    case OT_BOOL: return (SQHash)k._unVal.nInteger;
    default: return (SQHash)(((uintptr_t)k._unVal.pRefCounted) >> 4);
  }
}

// Keys compare by type and bits (1 and 1.0 are different keys); long strings by content.
inline bool KeyEq(const SQObject& a, const SQObject& b) {
  if (a._type != b._type) return false;
  if (a._unVal.raw == b._unVal.raw) return true;
  return a._type == OT_STRING && SQ_StringEq(a._unVal.pString, b._unVal.pString);
}

struct SQTable : public SQCollectable {
  struct Node {
    SQObjectPtr val;
    SQObjectPtr key;
    Node* next = nullptr;
  };
  // A node holds a live key, a null key (never used since the last rehash) or a dead key
  // (type 0: removed, still linked into a chain).
  static bool IsLive(const Node& n) { return (n.key._type & _RT_MASK) > _RT_NULL; }
  Node* _nodes = nullptr;
  SQInteger _numnodes = 0;
  SQInteger _usednodes = 0;
  Node* _firstfree = nullptr;
  SQTable* _delegate = nullptr;

  static SQTable* Create(SQSharedState* ss, SQInteger ninitialsize);
  ~SQTable() override;
  void Release() override;
  void Traverse(GCVisitor& v) override;
  void Finalize() override;

  inline Node* GetNode(const SQObject& key) const {
    if (key._type == OT_STRING) return GetStrNode(key._unVal.pString);
    if (key._type == OT_NULL) return nullptr;  // empty nodes hold null keys
    Node* n = &_nodes[HashKey(key) & (_numnodes - 1)];
    do {
      if (n->key._type == key._type && n->key._unVal.raw == key._unVal.raw) return n;
      n = n->next;
    } while (n);
    return nullptr;
  }
  inline Node* GetStrNode(SQString* key) const {
    return key->IsShort() ? GetShortStrNode(key) : GetLongStrNode(key);
  }
  // A short (interned) string is found by address, without looking at the keys' bytes.
  inline Node* GetShortStrNode(const SQString* key) const {
    Node* n = &_nodes[key->_hash & (_numnodes - 1)];
    do {
      if (n->key._type == OT_STRING && n->key._unVal.pString == key) return n;
      n = n->next;
    } while (n);
    return nullptr;
  }
  Node* GetLongStrNode(SQString* key) const;
  bool Get(const SQObject& key, SQObjectPtr& val) const {
    Node* n = GetNode(key);
    if (n) { val = RealVal(n->val); return true; }
    return false;
  }
  // Sets an existing slot only.
  bool Set(const SQObject& key, const SQObject& val) {
    Node* n = GetNode(key);
    if (n) { n->val = val; return true; }
    return false;
  }
  // Creates or overwrites the slot.
  void NewSlot(const SQObject& key, const SQObject& val);
  bool Remove(const SQObject& key);
  void Clear();
  // Iteration: returns the next position after the slot found, or -1 at the end.
  SQInteger Next(SQInteger pos, SQObjectPtr& outkey, SQObjectPtr& outval) const;
  SQInteger CountUsed() const { return _usednodes; }
  SQTable* Clone();
  bool SetDelegate(SQTable* d);

 private:
  void AllocNodes(SQInteger n);
  void Rehash();
  Node* NewKey(const SQObject& key);
};
