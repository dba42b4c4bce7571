// Life cycle of heap objects: release, weak references, cloning, classes and instances.
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqstate.h"
#include "sqvm.h"

namespace {
// The weak reference of each object that has one, kept here instead of in a field of every
// object. Weak references are few; the lock covers VMs running on different threads.
std::mutex g_weakref_lock;
// A static inside a function is built on first use, so the map exists however early an object asks
// for it.
std::unordered_map<const SQRefCounted*, SQWeakRef*>& WeakRefs() {
  static std::unordered_map<const SQRefCounted*, SQWeakRef*> refs;
  return refs;
}
}  // namespace

// Turns the weak reference, which can outlive its target, into null. The flag is tested before the
// lock, so objects without a weak reference pay nothing for it.
SQRefCounted::~SQRefCounted() {
  if (!_hasweakref) return;
  std::lock_guard<std::mutex> lock(g_weakref_lock);
  auto it = WeakRefs().find(this);
  if (it == WeakRefs().end()) return;
  it->second->_obj._type = OT_NULL;
  it->second->_obj._unVal.raw = 0;
  WeakRefs().erase(it);
}

// The map holds a bare pointer and the target's count is not raised, so neither object keeps the
// other alive. The caller has to take the first counted reference to a new weak reference.
SQWeakRef* SQRefCounted::GetWeakRef(SQObjectType type) {
  std::lock_guard<std::mutex> lock(g_weakref_lock);
  if (_hasweakref) return WeakRefs()[this];
  std::unique_ptr<SQWeakRef> w(new SQWeakRef());
  w->_obj._type = type;
  w->_obj._unVal.raw = 0;
  w->_obj._unVal.pRefCounted = this;
  WeakRefs().emplace(this, w.get());  // may throw: then nothing changed
  _hasweakref = true;
  return w.release();
}

void SQRefCounted::ForgetWeakRef() {
  std::lock_guard<std::mutex> lock(g_weakref_lock);
  WeakRefs().erase(this);
  // Without this, the next GetWeakRef would look up the erased entry and return null instead of
  // making a new one.
  _hasweakref = false;
}

namespace {
// Releasing a long chain of objects recursively would exhaust the C stack: past a small
// depth, collectable objects are unlinked and queued through their own chain pointer, and the
// outermost release frees them. Queueing takes no memory, so releasing works when none is
// left. (Only collectables can hold long chains: strings and weak references hold nothing,
// and function prototypes nest no deeper than the compiler and the stream reader allow.)
thread_local int g_release_depth = 0;
thread_local SQCollectable* g_release_queue = nullptr;
}  // namespace

// In a chain of 200 objects, the first 64 release each other recursively and the 65th is queued.
// Once the calls have unwound, the outermost one releases the 65th, which again takes 63 more with
// it before the next is queued. The C stack thus stays bounded whatever the length.
void sq_releaseref(SQRefCounted* p) {
  if (g_release_depth >= 64 && p->_collectable) {
    SQCollectable* c = static_cast<SQCollectable*>(p);
    // Must come before the queueing, which reuses _gcnext. It also clears _sharedstate, so the
    // Unlink in the later Release does nothing and _gclive drops just once.
    c->Unlink();
    c->_gcnext = g_release_queue;
    g_release_queue = c;
    return;
  }
  g_release_depth++;
  p->Release();
  if (g_release_depth == 1) {
    // The depth stays at 1 here, so releases nested in q->Release() add to this queue and do not
    // start a loop of their own.
    while (g_release_queue) {
      SQCollectable* q = g_release_queue;
      g_release_queue = q->_gcnext;
      q->_gcnext = nullptr;
      q->Release();
    }
  }
  g_release_depth--;
}

// Puts the object at the head of the chain. The chain does not count as a reference, so every
// object must leave it before its memory is freed.
void SQCollectable::Link(SQSharedState* ss) {
  _sharedstate = ss;
  ss->_gclive++;
  _gcprev = nullptr;
  _gcnext = ss->_gcchain;
  if (ss->_gcchain) ss->_gcchain->_gcprev = this;
  ss->_gcchain = this;
}

void SQCollectable::Unlink() {
  // Not linked yet, or already unlinked by sq_releaseref.
  if (!_sharedstate) return;
  if (_gcprev) _gcprev->_gcnext = _gcnext;
  else if (_sharedstate->_gcchain == this) _sharedstate->_gcchain = _gcnext;
  if (_gcnext) _gcnext->_gcprev = _gcprev;
  _sharedstate->_gclive--;
  _gcnext = _gcprev = nullptr;
  _sharedstate = nullptr;
}

const char* GetTypeName(SQObjectType t) {
  switch (_RAW_TYPE(t)) {
    case _RT_NULL: return "null";
    case _RT_INTEGER: return "integer";
    case _RT_FLOAT: return "float";
    case _RT_BOOL: return "bool";
    case _RT_STRING: return "string";
    case _RT_TABLE: return "table";
    case _RT_ARRAY: return "array";
    case _RT_GENERATOR: return "generator";
    case _RT_CLOSURE:
    case _RT_NATIVECLOSURE: return "function";
    case _RT_USERDATA: return "userdata";
    case _RT_USERPOINTER: return "userpointer";
    case _RT_THREAD: return "thread";
    case _RT_FUNCPROTO: return "function";
    case _RT_CLASS: return "class";
    case _RT_INSTANCE: return "instance";
    case _RT_WEAKREF: return "weakref";
    case _RT_OUTER: return "outer";
    default: return "unknown";
  }
}

SQInteger SQFunctionProto::GetLine(const SQInstruction* curr) const {
  SQInteger op = (SQInteger)(curr - _instructions.data());
  SQInteger line = _lineinfos.empty() ? 0 : _lineinfos[0]._line;
  for (const SQLineInfo& li : _lineinfos) {
    if (li._op > op) break;
    line = li._line;
  }
  return line;
}

// ---------- arrays ----------
SQArray* SQArray::Create(SQSharedState* ss, SQInteger n, SQInteger capacity) {
  if (capacity < n) capacity = n;
  // A small array has its values right behind the object in the same block, which saves a second
  // allocation. The capacity is raised to n first, so n = 3 with capacity 0 asks for room for 3.
  bool inl = capacity > 0 && capacity <= kInlineValues;
  size_t extra = inl ? (size_t)capacity * sizeof(SQObjectPtr) : 0;
  void* mem = ::operator new(sizeof(SQArray) + extra);
  SQArray* a = new (mem) SQArray();
  if (inl) a->_values.UseBuffer(static_cast<char*>(mem) + sizeof(SQArray), (uint32_t)capacity);
  try {
    a->_values.reserve((size_t)capacity);
    a->_values.resize((size_t)n);
  } catch (...) {
    // The object was placed in raw memory, so it is destroyed and its block freed in two steps, as
    // in Release. It is not linked yet, so there is nothing to unlink.
    a->~SQArray();
    ::operator delete(mem);
    throw;
  }
  a->Link(ss);
  return a;
}

void SQArray::Release() {
  Unlink();
  this->~SQArray();
  ::operator delete(this);
}

// ---------- user data ----------
SQUserData* SQUserData::Create(SQSharedState* ss, SQInteger size) {
  SQUserData* u = new SQUserData();
  u->_size = size;
  u->_data = size > 0 ? (unsigned char*)calloc(1, (size_t)size) : nullptr;
  // Linking comes after this check, so a failed object can be deleted directly.
  if (size > 0 && !u->_data) { delete u; throw std::bad_alloc(); }
  u->Link(ss);
  return u;
}
SQUserData::~SQUserData() {
  SetDelegate(nullptr);
  free(_data);
}
void SQUserData::Release() {
  Unlink();
  // The hook runs while the data still exists, and is cleared first so that it cannot run twice.
  if (_hook) { SQRELEASEHOOK h = _hook; _hook = nullptr; h(_data, _size); }
  delete this;
}
// The collector subtracts one from the target's count for each visit, so a Traverse must visit a
// counted reference exactly as often as it was counted. The plain SQObject wraps the raw pointer
// without changing that count.
void SQUserData::Traverse(GCVisitor& v) {
  if (_delegate) {
    SQObject o; o._type = OT_TABLE; o._unVal.raw = 0; o._unVal.pTable = _delegate;
    v.Visit(o);
  }
}
void SQUserData::Finalize() { SetDelegate(nullptr); }
// The new table is counted before the old one is let go. Setting the same table again at count 1
// goes to 2 and back to 1 instead of freeing it. The field is updated before the release, which
// can run other code.
void SQUserData::SetDelegate(SQTable* t) {
  if (t) t->_uiRef++;
  SQTable* old = _delegate;
  _delegate = t;
  if (old && --old->_uiRef == 0) sq_releaseref(old);
}

// ---------- closures ----------
SQClosure::~SQClosure() { SetBase(nullptr); }
void SQClosure::SetBase(SQClass* b) {
  if (b) b->_uiRef++;
  SQClass* old = _base;
  _base = b;
  if (old && --old->_uiRef == 0) sq_releaseref(old);
}
// The prototype is left out, as the collector does not track prototypes.
void SQClosure::Traverse(GCVisitor& v) {
  v.Visit(_env);
  v.Visit(_root);
  if (_base) {
    SQObject o; o._type = OT_CLASS; o._unVal.raw = 0; o._unVal.pClass = _base;
    v.Visit(o);
  }
  for (auto& o : _outervalues) v.Visit(o);
  for (auto& o : _defaultparams) v.Visit(o);
}
// Empties the closure but does not free it: the collector holds its own reference to each piece of
// garbage until all are finalized.
void SQClosure::Finalize() {
  _env.Null();
  _root.Null();
  SetBase(nullptr);
  for (auto& o : _outervalues) o.Null();
  for (auto& o : _defaultparams) o.Null();
}
// The outer references are copied, not the variables behind them, so both closures share their
// captured variables. The original must still be linked, because _sharedstate is passed on.
SQClosure* SQClosure::Clone() {
  SQClosure* c = Create(_sharedstate, proto(), _root);
  c->_env = _env;
  c->SetBase(_base);
  c->_outervalues = _outervalues;
  c->_defaultparams = _defaultparams;
  return c;
}

SQNativeClosure* SQNativeClosure::Clone() {
  SQNativeClosure* c = Create(_sharedstate, _function, (SQInteger)_outervalues.size());
  c->_name = _name;
  c->_env = _env;
  c->_root = _root;
  c->_outervalues = _outervalues;
  c->_typecheck = _typecheck;
  c->_nparamscheck = _nparamscheck;
  c->_intrinsic = _intrinsic;
  c->_math1 = _math1;
  c->_math2 = _math2;
  return c;
}

// ---------- generators ----------
SQGenerator::~SQGenerator() { Kill(); }
// Can be called again without effect, as happens when the destructor follows Finalize.
void SQGenerator::Kill() {
  // outers pointing into the saved frame keep their last values
  while (_openouters) {
    SQOuter* o = _openouters;
    _openouters = o->_next;
    o->_value = *o->_valptr;
    o->_valptr = &o->_value;
    o->_next = nullptr;
  }
  _state = eDead;
  // Only after the loop above, which still reads values from this stack through _valptr.
  _stack.clear();
  _etraps.clear();
}
void SQGenerator::Traverse(GCVisitor& v) {
  v.Visit(_closure);
  v.Visit(_this_weak);
  for (auto& o : _stack) v.Visit(o);
}
void SQGenerator::Finalize() {
  Kill();
  _closure.Null();
  _this_weak.Null();
}

// ---------- classes ----------
SQClass* SQClass::Create(SQSharedState* ss, SQClass* base) {
  std::unique_ptr<SQClass> c(new SQClass());  // freed if its members cannot be copied
  c->_members = SQTable::Create(ss, 0);
  c->_members->_uiRef++;
  if (base) {
    c->_base = base;
    base->_uiRef++;
    // members are copied from the base; its table keeps the same encoding
    SQTable* bm = base->_members;
    SQObjectPtr k, v;
    // The copied numbers are indexes into _defaultvalues and _methods, so both vectors must be
    // copied whole and in the same order below.
    for (SQInteger pos = 0; (pos = bm->Next(pos, k, v)) >= 0;) c->_members->NewSlot(k, v);
    c->_defaultvalues = base->_defaultvalues;
    c->_methods = base->_methods;
    for (int i = 0; i < MT_LAST; i++) c->_metamethods[i] = base->_metamethods[i];
    c->_typetag = nullptr;
    c->_udsize = base->_udsize;
    c->_hook = base->_hook;
    c->_constructoridx = base->_constructoridx;
  }
  c->Link(ss);
  return c.release();
}
SQClass::~SQClass() {
  if (_members && --_members->_uiRef == 0) sq_releaseref(_members);
  if (_base && --_base->_uiRef == 0) sq_releaseref(_base);
}
void SQClass::Release() {
  Unlink();
  delete this;
}
void SQClass::Traverse(GCVisitor& v) {
  SQObject o;
  o._unVal.raw = 0;
  if (_base) { o._type = OT_CLASS; o._unVal.pClass = _base; v.Visit(o); }
  if (_members) { o._type = OT_TABLE; o._unVal.raw = 0; o._unVal.pTable = _members; v.Visit(o); }
  for (auto& m : _defaultvalues) { v.Visit(m.val); v.Visit(m.attrs); }
  for (auto& m : _methods) { v.Visit(m.val); v.Visit(m.attrs); }
  for (auto& m : _metamethods) v.Visit(m);
  v.Visit(_attributes);
}
// The member table is emptied but kept, so the destructor still finds it and drops its count.
void SQClass::Finalize() {
  _attributes.Null();
  _defaultvalues.clear();
  _methods.clear();
  for (auto& m : _metamethods) m.Null();
  if (_members) _members->Clear();
  if (_base) {
    SQClass* b = _base;
    _base = nullptr;
    if (--b->_uiRef == 0) sq_releaseref(b);
  }
}

// Maps the key to a number that holds an index and a kind: the third method has index 2 and is
// stored as 2 << 2 = 8 combined with MEMBER_METHOD. Fields index _defaultvalues; functions and
// statics index _methods. Metamethod names go to _metamethods and get no entry in _members.
bool SQClass::NewSlot(SQSharedState* ss, const SQObjectPtr& key, const SQObjectPtr& v, bool bstatic) {
  // a closure stored into a class sees that class's base as 'base'
  SQObjectPtr val = v;
  if (val._type == OT_CLOSURE) {
    // Cloned because one function can be stored in several classes, each with a different base.
    SQClosure* c = _closure(val)->Clone();
    c->SetBase(_base);
    val = SQObjectPtr(c);
  }
  if (key._type == OT_STRING) {
    for (int i = 0; i < MT_LAST; i++) {
      if (_string(ss->_metamethodnames[i]) == _string(key)) {
        _metamethods[i] = val;
        return true;
      }
    }
  }
  bool isfunc = val._type == OT_CLOSURE || val._type == OT_NATIVECLOSURE;
  SQTable::Node* n = _members->GetNode(key);
  if (n) {
    // A plain value replaces a field's default in place. A function or static falls through and
    // gets a new slot in _methods; the old default stays, since removing it would shift the
    // indexes of later fields.
    if (MemberIsField(n->val)) {
      if (!bstatic && !isfunc) {
        _defaultvalues[(size_t)MemberIdx(n->val)].val = val;
        return true;
      }
    } else {
      // The slot is reused, so _constructoridx stays right when an inherited constructor is
      // replaced.
      _methods[(size_t)MemberIdx(n->val)].val = val;
      return true;
    }
  }
  SQObjectPtr attrs;
  // A field that turns into a method keeps its attributes.
  if (n) attrs = MemberIsField(n->val) ? _defaultvalues[(size_t)MemberIdx(n->val)].attrs : _methods[(size_t)MemberIdx(n->val)].attrs;
  if (bstatic || isfunc) {
    SQClassMember m;
    m.val = val;
    m.attrs = attrs;
    _methods.push_back(m);
    SQInteger idx = (SQInteger)_methods.size() - 1;
    _members->NewSlot(key, SQObjectPtr((SQInteger)((idx << 2) | MEMBER_METHOD)));
    if (key._type == OT_STRING && _string(key) == _string(ss->_constructorname)) _constructoridx = idx;
  } else {
    SQClassMember m;
    m.val = val;
    m.attrs = attrs;
    _defaultvalues.push_back(m);
    SQInteger idx = (SQInteger)_defaultvalues.size() - 1;
    _members->NewSlot(key, SQObjectPtr((SQInteger)((idx << 2) | MEMBER_FIELD)));
  }
  return true;
}

bool SQClass::Get(const SQObjectPtr& key, SQObjectPtr& val) const {
  SQTable::Node* n = _members->GetNode(key);
  if (!n) return false;
  if (MemberIsField(n->val)) val = RealVal(_defaultvalues[(size_t)MemberIdx(n->val)].val);
  else val = RealVal(_methods[(size_t)MemberIdx(n->val)].val);
  return true;
}

// Changes this class alone, as a derived class has its own copies of the members. Returns false
// for an unknown key.
bool SQClass::SetAttributes(const SQObjectPtr& key, const SQObjectPtr& val) {
  SQTable::Node* n = _members->GetNode(key);
  if (!n) return false;
  if (MemberIsField(n->val)) _defaultvalues[(size_t)MemberIdx(n->val)].attrs = val;
  else _methods[(size_t)MemberIdx(n->val)].attrs = val;
  return true;
}

bool SQClass::GetAttributes(const SQObjectPtr& key, SQObjectPtr& outval) const {
  SQTable::Node* n = _members->GetNode(key);
  if (!n) return false;
  if (MemberIsField(n->val)) outval = _defaultvalues[(size_t)MemberIdx(n->val)].attrs;
  else outval = _methods[(size_t)MemberIdx(n->val)].attrs;
  return true;
}

// Unlike Get, this hands out a weak reference as it is stored, not its target.
SQInteger SQClass::Next(SQInteger pos, SQObjectPtr& outkey, SQObjectPtr& outval) const {
  SQObjectPtr enc;
  SQInteger np = _members->Next(pos, outkey, enc);
  if (np < 0) return -1;
  if (MemberIsField(enc)) outval = _defaultvalues[(size_t)MemberIdx(enc)].val;
  else outval = _methods[(size_t)MemberIdx(enc)].val;
  return np;
}

SQInstance* SQClass::CreateInstance() {
  // An instance's _values is sized once, when it is created; a field added to the class later
  // would have an index past its end.
  for (SQClass* c = this; c; c = c->_base) c->_locked = true;
  return SQInstance::Create(_sharedstate, this);
}

// ---------- instances ----------
SQInstance* SQInstance::Create(SQSharedState* ss, SQClass* c) {
  std::unique_ptr<SQInstance> i(new SQInstance());  // freed if its values cannot be had
  i->_class = c;
  c->_uiRef++;
  // Same order as _defaultvalues, so a field's index works for both. The values are copied as
  // references: a table used as a default is shared by all instances that do not replace it.
  i->_values.resize(c->_defaultvalues.size());
  for (size_t n = 0; n < c->_defaultvalues.size(); n++) i->_values[n] = c->_defaultvalues[n].val;
  if (c->_udsize > 0) {
    i->_udata = (unsigned char*)calloc(1, (size_t)c->_udsize);
    if (!i->_udata) throw std::bad_alloc();
    i->_memsize = c->_udsize;
    i->_userpointer = i->_udata;
  }
  i->_hook = c->_hook;  // last: a hook must only see a complete instance
  i->Link(ss);
  return i.release();
}
SQInstance::~SQInstance() {
  free(_udata);
  if (_class && --_class->_uiRef == 0) sq_releaseref(_class);
}
// Both Finalize and Release come here; clearing _hook before the call makes it run once.
void SQInstance::RunReleaseHook() {
  if (_hook) {
    SQRELEASEHOOK h = _hook;
    _hook = nullptr;
    h(_userpointer, _memsize);
  }
}
void SQInstance::Release() {
  Unlink();
  RunReleaseHook();
  delete this;
}
void SQInstance::Traverse(GCVisitor& v) {
  if (_class) {
    SQObject o; o._type = OT_CLASS; o._unVal.raw = 0; o._unVal.pClass = _class;
    v.Visit(o);
  }
  for (auto& o : _values) v.Visit(o);
}
// The hook goes first, while the values are still there. _class is kept until the destructor drops
// it.
void SQInstance::Finalize() {
  RunReleaseHook();
  for (auto& o : _values) o.Null();
}
// A shallow copy: the values refer to the same objects. User data is not copied; the clone has its
// own zeroed block from Create.
SQInstance* SQInstance::Clone(SQSharedState* ss) {
  SQInstance* n = Create(ss, _class);
  n->_values = _values;
  return n;
}
