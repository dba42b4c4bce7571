// Classes and their instances.
#pragma once
#include <vector>
#include "sqobject.h"
#include "sqtable.h"
#include "sqarray.h"

// Resolves member names for classes and their instances through one table per class. That table
// maps a name to a packed integer, which tells a field from a shared method and gives its index.
// Instances hold their own field values but reach methods through _class, so Get and Set need a
// non-null _class and _members.
enum SQMetaMethod {
  MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_UNM, MT_MODULO, MT_SET, MT_GET, MT_TYPEOF, MT_NEXTI,
  MT_CMP, MT_CALL, MT_CLONED, MT_NEWSLOT, MT_DELSLOT, MT_TOSTRING, MT_NEWMEMBER, MT_INHERITED,
  MT_LAST
};
// Keeps the order of SQMetaMethod: "_get" is at position 7, and MT_GET is 7. Change both together.
#define SQ_METAMETHOD_NAMES                                                                  \
  "_add", "_sub", "_mul", "_div", "_unm", "_modulo", "_set", "_get", "_typeof", "_nexti",   \
      "_cmp", "_call", "_cloned", "_newslot", "_delslot", "_tostring", "_newmember",         \
      "_inherited"

struct SQClassMember {
  SQObjectPtr val;
  SQObjectPtr attrs;
};

// Member table values: integer (index << 2) | kind.
enum { MEMBER_FIELD = 0, MEMBER_METHOD = 1 };
// A value of 13 gives index 3 (13 >> 2) and kind 1, a method; 12 gives index 3 and kind 0, a
// field. The index alone does not say which array it belongs to.
inline SQInteger MemberIdx(const SQObject& o) { return o._unVal.nInteger >> 2; }
inline bool MemberIsField(const SQObject& o) { return (o._unVal.nInteger & 3) == MEMBER_FIELD; }

struct SQInstance;

struct SQClass : public SQCollectable {
  SQClass* _base = nullptr;
  SQTable* _members = nullptr;
  std::vector<SQClassMember> _defaultvalues;  // fields, copied into each instance
  std::vector<SQClassMember> _methods;        // methods and static members, shared
  SQObjectPtr _metamethods[MT_LAST];
  SQObjectPtr _attributes;
  SQUserPointer _typetag = nullptr;
  SQRELEASEHOOK _hook = nullptr;
  SQInteger _udsize = 0;
  SQInteger _constructoridx = -1;
  bool _locked = false;

  static SQClass* Create(SQSharedState* ss, SQClass* base);
  ~SQClass() override;
  void Release() override;
  void Traverse(GCVisitor& v) override;
  void Finalize() override;
  // Adds or replaces a member; metamethod names go to the metamethod slots.
  bool NewSlot(SQSharedState* ss, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic);
  bool Get(const SQObjectPtr& key, SQObjectPtr& val) const;
  bool SetAttributes(const SQObjectPtr& key, const SQObjectPtr& val);
  bool GetAttributes(const SQObjectPtr& key, SQObjectPtr& outval) const;
  SQInstance* CreateInstance();
  SQInteger Next(SQInteger pos, SQObjectPtr& outkey, SQObjectPtr& outval) const;
};

struct SQInstance : public SQCollectable {
  SQClass* _class = nullptr;
  SQUserPointer _userpointer = nullptr;
  SQRELEASEHOOK _hook = nullptr;
  SQInteger _memsize = 0;
  std::vector<SQObjectPtr> _values;
  unsigned char* _udata = nullptr;  // class user data block (sq_setclassudsize)

  static SQInstance* Create(SQSharedState* ss, SQClass* c);
  ~SQInstance() override;
  void Release() override;
  void Traverse(GCVisitor& v) override;
  void Finalize() override;
  bool Get(const SQObjectPtr& key, SQObjectPtr& val) const {
    SQTable::Node* n = _class->_members->GetNode(key);
    if (!n) return false;
    // A field holding a weak reference yields its target, or null once that has died.
    if (MemberIsField(n->val)) val = RealVal(_values[(size_t)MemberIdx(n->val)]);
    else val = RealVal(_class->_methods[(size_t)MemberIdx(n->val)].val);
    return true;
  }
  // Sets a field; fails for methods and missing members.
  bool Set(const SQObjectPtr& key, const SQObjectPtr& val) {
    SQTable::Node* n = _class->_members->GetNode(key);
    // Stores val as given, so a weak reference stays weak in the slot and is unwrapped only when
    // Get reads it.
    if (n && MemberIsField(n->val)) { _values[(size_t)MemberIdx(n->val)] = val; return true; }
    return false;
  }
  bool InstanceOf(const SQClass* c) const {
    // The instance's own class counts as a match. The walk ends at the class whose _base is null,
    // so a null c gives false.
    for (const SQClass* p = _class; p; p = p->_base) if (p == c) return true;
    return false;
  }
  SQInstance* Clone(SQSharedState* ss);
  void RunReleaseHook();
};
