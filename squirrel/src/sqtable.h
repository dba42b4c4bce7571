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
  // 32 bytes: the value, the key's value and type, and the chain as an index.
  struct Node {
    SQObjectPtr val;
    SQObjectValue keyval;
    SQObjectType keytype;  // OT_NULL: unused since the last rehash; 0: removed, still chained
    int32_t next;          // the next node of the chain, -1 at its end
    SQObject Key() const {
      SQObject k;
      k._type = keytype;
      k._unVal = keyval;
      return k;
    }
  };
  static bool IsLive(const Node& n) { return (n.keytype & _RT_MASK) > _RT_NULL; }
  Node* _nodes = nullptr;  // a table that never had a slot shares one empty node
  SQInteger _numnodes = 0;
  SQInteger _usednodes = 0;
  int32_t _firstfree = -1;  // free nodes are looked for downwards from here
  SQTable* _delegate = nullptr;

  static SQTable* Create(SQSharedState* ss, SQInteger ninitialsize);
  ~SQTable() override;
  void Release() override;
  void Traverse(GCVisitor& v) override;
  void Finalize() override;

  inline Node* GetNode(const SQObject& key) const {
    if (key._type == OT_STRING) return GetStrNode(key._unVal.pString);
    if (key._type == OT_NULL) return nullptr;  // unused nodes hold null keys
    Node* n = &_nodes[HashKey(key) & (_numnodes - 1)];
    for (;;) {
      if (n->keytype == key._type && n->keyval.raw == key._unVal.raw) return n;
      if (n->next < 0) return nullptr;
      n = &_nodes[n->next];
    }
  }
  inline Node* GetStrNode(SQString* key) const {
    return key->IsShort() ? GetShortStrNode(key) : GetLongStrNode(key);
  }
  // A short (interned) string is found by address, without looking at the keys' bytes.
  inline Node* GetShortStrNode(const SQString* key) const {
    Node* n = &_nodes[key->_hash & (_numnodes - 1)];
    for (;;) {
      if (n->keytype == OT_STRING && n->keyval.pString == key) return n;
      if (n->next < 0) return nullptr;
      n = &_nodes[n->next];
    }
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
  // NewSlot taking the references of key and val (both left null); key is not null.
  void NewSlotMoved(SQObjectPtr& key, SQObjectPtr& val);
  bool Remove(const SQObject& key);
  void Clear();
  // Iteration: returns the next position after the slot found, or -1 at the end.
  SQInteger Next(SQInteger pos, SQObjectPtr& outkey, SQObjectPtr& outval) const;
  SQInteger CountUsed() const { return _usednodes; }
  SQTable* Clone();
  bool SetDelegate(SQTable* d);

 private:
  bool HasNodes() const;
  void AllocNodes(SQInteger n);
  static void FreeNodes(Node* nodes, SQInteger n);
  void Rehash();
  Node* NewKey(const SQObject& key);
};
