// Tables: one node array, chained by index; a collision moves into a free node (found
// downwards from _firstfree), a full array doubles. Keys in their main position stay there.
#include "sqtable.h"
#include <cstdlib>
#include <memory>
#include <new>
#include "sqstate.h"

static_assert(sizeof(SQTable::Node) == 32, "table nodes pack the key's type and the chain");

namespace {
// The node of every table that never had a slot: null key, no chain; never written.
SQTable::Node* EmptyNode() {
  static SQTable::Node empty = {SQObjectPtr(), {nullptr}, OT_NULL, -1};
  return &empty;
}
}  // namespace

bool SQTable::HasNodes() const { return _nodes != EmptyNode(); }

SQTable* SQTable::Create(SQSharedState* ss, SQInteger ninitialsize) {
  std::unique_ptr<SQTable> t(new SQTable());  // freed if its nodes cannot be had
  if (ninitialsize > 0) {
    SQInteger n = 4;
    while (n < ninitialsize) n <<= 1;
    t->AllocNodes(n);
  } else {
    // nodes come with the first slot
    t->_nodes = EmptyNode();
    t->_numnodes = 1;
    t->_firstfree = -1;
  }
  t->Link(ss);
  return t.release();
}

void SQTable::AllocNodes(SQInteger n) {
  Node* nodes = static_cast<Node*>(::operator new(sizeof(Node) * (size_t)n));
  for (SQInteger i = 0; i < n; i++) {
    new (&nodes[i].val) SQObjectPtr();
    nodes[i].keyval.raw = 0;
    nodes[i].keytype = OT_NULL;
    nodes[i].next = -1;
  }
  _nodes = nodes;
  _numnodes = n;
  _firstfree = (int32_t)(n - 1);
  _usednodes = 0;
}

// Releases what live nodes hold; values of removed nodes are null already.
void SQTable::FreeNodes(Node* nodes, SQInteger n) {
  for (SQInteger i = 0; i < n; i++) {
    if (IsLive(nodes[i])) __Release(nodes[i].keytype, nodes[i].keyval);
    nodes[i].val.~SQObjectPtr();
  }
  ::operator delete(nodes);
}

SQTable::~SQTable() {
  SetDelegate(nullptr);
  if (HasNodes()) FreeNodes(_nodes, _numnodes);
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
    if (IsLive(_nodes[i])) { v.Visit(_nodes[i].Key()); v.Visit(_nodes[i].val); }
  }
}

void SQTable::Finalize() {
  SetDelegate(nullptr);
  Clear();
}

void SQTable::Clear() {
  if (!HasNodes()) return;
  for (SQInteger i = 0; i < _numnodes; i++) {
    Node& n = _nodes[i];
    SQObject k = n.Key();
    bool live = IsLive(n);
    n.keytype = OT_NULL;
    n.keyval.raw = 0;
    n.next = -1;
    if (live) __Release(k._type, k._unVal);
    n.val.Null();
  }
  _usednodes = 0;
  _firstfree = (int32_t)(_numnodes - 1);
}

// Refuses a delegate whose chain leads back to this table: if A delegates to B, giving B the
// delegate A walks A, B and returns false. The new delegate is counted before the old one is
// released, so setting the same one again cannot free it.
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
  bool had = HasNodes();
  SQInteger used = _usednodes;
  SQInteger n = had ? oldn : 4;
  if (had) {
    if (used >= oldn - oldn / 4) n = oldn * 2;
    else if (used <= oldn / 4 && oldn > 4) n = oldn / 2;
  }
  AllocNodes(n);  // may throw: the table is as it was
  if (!had) return;
  for (SQInteger i = 0; i < oldn; i++) {
    if (IsLive(old[i])) {
      // the key's reference moves to the new node
      Node* nn = NewKey(old[i].Key());
      nn->val = std::move(old[i].val);
      old[i].keytype = OT_NULL;
    }
  }
  FreeNodes(old, oldn);
}

// A node for a key not in the table; the node takes a reference to the key (by addref for
// a new key, or as moved by Rehash).
SQTable::Node* SQTable::NewKey(const SQObject& key) {
  if (!HasNodes()) Rehash();
  Node* mp = &_nodes[HashKey(key) & (_numnodes - 1)];
  if (IsLive(*mp)) {
    // find a free node
    while (_firstfree >= 0 && _nodes[_firstfree].keytype != OT_NULL) _firstfree--;
    if (_firstfree < 0) {
      Rehash();
      return NewKey(key);
    }
    Node* f = &_nodes[_firstfree];
    int32_t fi = _firstfree;
    int32_t mi = (int32_t)(mp - _nodes);
    Node* othern = &_nodes[HashKey(mp->Key()) & (_numnodes - 1)];
    if (othern != mp) {
      // the colliding node is out of its main position: move it to the free node
      while (othern->next != mi) othern = &_nodes[othern->next];
      othern->next = fi;
      f->keytype = mp->keytype;
      f->keyval = mp->keyval;
      f->val = std::move(mp->val);
      f->next = mp->next;
      mp->keytype = OT_NULL;
      mp->keyval.raw = 0;
      mp->next = -1;
    } else {
      f->next = mp->next;
      mp->next = fi;
      mp = f;
    }
  }
  mp->keytype = key._type;
  mp->keyval = key._unVal;
  _usednodes++;
  return mp;
}

SQTable::Node* SQTable::GetLongStrNode(SQString* key) const {
  Node* n = &_nodes[key->Hash() & (_numnodes - 1)];
  for (;;) {
    if (n->keytype == OT_STRING && SQ_StringEq(n->keyval.pString, key)) return n;
    if (n->next < 0) return nullptr;
    n = &_nodes[n->next];
  }
}

void SQTable::NewSlot(const SQObject& key, const SQObject& val) {
  Node* n = GetNode(key);
  if (n) { n->val = val; return; }
  SQObjectPtr v = val;  // before the key: a rehash may drop the only other reference
  n = NewKey(key);
  __AddRef(key._type, key._unVal);
  n->val = std::move(v);
}

void SQTable::NewSlotMoved(SQObjectPtr& key, SQObjectPtr& val) {
  SQObjectPtr v = std::move(val);
  Node* n = GetNode(key);
  if (n) {
    n->val = std::move(v);
    key.Null();
    return;
  }
  n = NewKey(key);  // may throw: key and value stay owned where they are
  key._type = OT_NULL;  // the node has the reference now
  key._unVal.raw = 0;
  n->val = std::move(v);
}

bool SQTable::Remove(const SQObject& key) {
  Node* n = GetNode(key);
  if (!n) return false;
  // Keep the node linked: the chain may run through it.
  // Dead nodes are not reused as free nodes until the next rehash.
  SQObject k = n->Key();
  SQObjectPtr v = std::move(n->val);
  n->keytype = (SQObjectType)0;
  n->keyval.raw = 0;
  _usednodes--;
  __Release(k._type, k._unVal);
  return true;
}

SQInteger SQTable::Next(SQInteger pos, SQObjectPtr& outkey, SQObjectPtr& outval) const {
  if (pos < 0) return -1;  // no iterator of ours; crafted code or a host's own number
  for (SQInteger i = pos; i < _numnodes; i++) {
    if (IsLive(_nodes[i])) {
      outkey = _nodes[i].Key();
      outval = RealVal(_nodes[i].val);
      return i + 1;
    }
  }
  return -1;
}

SQTable* SQTable::Clone() {
  SQTable* nt = Create(_sharedstate, HasNodes() ? _numnodes : 0);
  try {
    for (SQInteger i = 0; i < _numnodes; i++)
      if (IsLive(_nodes[i])) nt->NewSlot(_nodes[i].Key(), _nodes[i].val);
  } catch (...) {
    nt->Release();  // no reference to it yet
    throw;
  }
  nt->SetDelegate(_delegate);
  return nt;
}
