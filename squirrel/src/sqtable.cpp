#include "sqtable.h"
#include <cstdlib>
#include <memory>
#include "sqstate.h"

SQTable* SQTable::Create(SQSharedState* ss, SQInteger ninitialsize) {
  std::unique_ptr<SQTable> t(new SQTable());  // freed if its nodes cannot be had
  SQInteger n = 4;
  while (n < ninitialsize) n <<= 1;
  t->AllocNodes(n);
  t->Link(ss);
  return t.release();
}

void SQTable::AllocNodes(SQInteger n) {
  Node* nodes = new Node[(size_t)n];
  _nodes = nodes;
  _numnodes = n;
  _firstfree = &_nodes[n - 1];
  _usednodes = 0;
}

SQTable::~SQTable() {
  SetDelegate(nullptr);
  delete[] _nodes;
}

void SQTable::Release() {
  Unlink();
  delete this;
}

void SQTable::Traverse(GCVisitor& v) {
  if (_delegate) {
    SQObject o; o._type = OT_TABLE; o._unVal.raw = 0; o._unVal.pTable = _delegate;
    v.Visit(o);
  }
  for (SQInteger i = 0; i < _numnodes; i++) {
    if (IsLive(_nodes[i])) { v.Visit(_nodes[i].key); v.Visit(_nodes[i].val); }
  }
}

void SQTable::Finalize() {
  SetDelegate(nullptr);
  Clear();
}

void SQTable::Clear() {
  for (SQInteger i = 0; i < _numnodes; i++) {
    _nodes[i].key.Null();
    _nodes[i].val.Null();
    _nodes[i].next = nullptr;
  }
  _usednodes = 0;
  _firstfree = &_nodes[_numnodes - 1];
}

bool SQTable::SetDelegate(SQTable* d) {
  if (d) {
    for (SQTable* p = d; p; p = p->_delegate)
      if (p == this) return false;
    d->_uiRef++;
  }
  SQTable* old = _delegate;
  _delegate = d;
  if (old && --old->_uiRef == 0) sq_releaseref(old);
  return true;
}

void SQTable::Rehash() {
  Node* old = _nodes;
  SQInteger oldn = _numnodes;
  SQInteger used = _usednodes;
  SQInteger n = oldn;
  if (used >= oldn - oldn / 4) n = oldn * 2;
  else if (used <= oldn / 4 && oldn > 4) n = oldn / 2;
  AllocNodes(n);
  for (SQInteger i = 0; i < oldn; i++) {
    if (IsLive(old[i])) {
      Node* nn = NewKey(old[i].key);
      nn->val = std::move(old[i].val);
    }
  }
  delete[] old;
}

SQTable::Node* SQTable::NewKey(const SQObject& key) {
  Node* mp = &_nodes[HashKey(key) & (_numnodes - 1)];
  if (IsLive(*mp)) {
    // find a free node
    while (_firstfree >= _nodes && _firstfree->key._type != OT_NULL) _firstfree--;
    if (_firstfree < _nodes) {
      Rehash();
      return NewKey(key);
    }
    Node* f = _firstfree;
    Node* othern = &_nodes[HashKey(mp->key) & (_numnodes - 1)];
    if (othern != mp) {
      // the colliding node is out of its main position: move it to the free node
      while (othern->next != mp) othern = othern->next;
      othern->next = f;
      f->key = std::move(mp->key);
      f->val = std::move(mp->val);
      f->next = mp->next;
      mp->key.Null();
      mp->val.Null();
      mp->next = nullptr;
    } else {
      f->next = mp->next;
      mp->next = f;
      mp = f;
    }
  }
  mp->key = key;
  _usednodes++;
  return mp;
}

SQTable::Node* SQTable::GetLongStrNode(SQString* key) const {
  Node* n = &_nodes[key->Hash() & (_numnodes - 1)];
  do {
    if (n->key._type == OT_STRING && SQ_StringEq(n->key._unVal.pString, key)) return n;
    n = n->next;
  } while (n);
  return nullptr;
}

void SQTable::NewSlot(const SQObject& key, const SQObject& val) {
  Node* n = GetNode(key);
  if (n) { n->val = val; return; }
  n = NewKey(key);
  n->val = val;
}

bool SQTable::Remove(const SQObject& key) {
  Node* n = GetNode(key);
  if (!n) return false;
  // Keep the node linked: the chain may run through it.
  // Dead nodes are not reused as free nodes until the next rehash.
  SQObjectPtr k = std::move(n->key);
  SQObjectPtr v = std::move(n->val);
  n->key._type = (SQObjectType)0;
  _usednodes--;
  return true;
}

SQInteger SQTable::Next(SQInteger pos, SQObjectPtr& outkey, SQObjectPtr& outval) const {
  if (pos < 0) return -1;  // no iterator of ours; crafted code or a host's own number
  for (SQInteger i = pos; i < _numnodes; i++) {
    if (IsLive(_nodes[i])) {
      outkey = _nodes[i].key;
      outval = RealVal(_nodes[i].val);
      return i + 1;
    }
  }
  return -1;
}

SQTable* SQTable::Clone() {
  SQTable* nt = Create(_sharedstate, _numnodes);
  for (SQInteger i = 0; i < _numnodes; i++)
    if (IsLive(_nodes[i])) nt->NewSlot(_nodes[i].key, _nodes[i].val);
  nt->SetDelegate(_delegate);
  return nt;
}
