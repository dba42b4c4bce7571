// Cycle collector. Reference counting frees acyclic garbage at once; this finds groups of
// objects kept alive only by references among themselves. For every tracked object the
// references coming from other tracked objects are subtracted from its count; objects with
// a remainder are referenced from outside (the host, the C stack, the VM) and everything
// reachable from them survives. The rest is unreachable: its references are dropped, which
// frees it through the ordinary reference counting (running release hooks).
#include <algorithm>
#include <vector>
#include "sqstate.h"
#include "sqvm.h"

namespace {
bool Tracked(const SQObject& o) {
  return ISREFCOUNTED(o._type) && o._type != OT_STRING && o._type != OT_FUNCPROTO && o._type != OT_WEAKREF;
}

struct SubtractVisitor : GCVisitor {
  void Visit(const SQObject& o) override {
    if (Tracked(o)) static_cast<SQCollectable*>(o._unVal.pRefCounted)->_gcrefs--;
  }
};

// Marks what it visits and pushes it on the stack of objects whose references are still to
// be visited (linked through the objects themselves).
struct MarkVisitor : GCVisitor {
  SQCollectable* stack = nullptr;
  void Push(SQCollectable* c) {
    c->_gcmarked = true;
    c->_gcvisitnext = stack;
    stack = c;
  }
  void Visit(const SQObject& o) override {
    if (!Tracked(o)) return;
    SQCollectable* c = static_cast<SQCollectable*>(o._unVal.pRefCounted);
    if (!c->_gcmarked) Push(c);
  }
};

SQObjectType TypeOf(SQCollectable* c) {
  if (dynamic_cast<SQTable*>(c)) return OT_TABLE;
  if (dynamic_cast<SQArray*>(c)) return OT_ARRAY;
  if (dynamic_cast<SQInstance*>(c)) return OT_INSTANCE;
  if (dynamic_cast<SQClass*>(c)) return OT_CLASS;
  if (dynamic_cast<SQClosure*>(c)) return OT_CLOSURE;
  if (dynamic_cast<SQNativeClosure*>(c)) return OT_NATIVECLOSURE;
  if (dynamic_cast<SQGenerator*>(c)) return OT_GENERATOR;
  if (dynamic_cast<SQUserData*>(c)) return OT_USERDATA;
  if (dynamic_cast<SQOuter*>(c)) return OT_OUTER;
  return OT_THREAD;
}
}  // namespace

SQInteger SQSharedState::CollectGarbage() {
  SQInteger n = Collect(nullptr);
  _gcthreshold = std::max(kMinGCThreshold, _gclive * 2);
  return n;
}

void SQSharedState::AutoCollect() { CollectGarbage(); }

SQInteger SQSharedState::Collect(std::vector<SQObjectPtr>* resurrected) {
  // the references each object has beyond those from other tracked objects; the objects'
  // own fields hold the scratch, so finding the garbage takes no memory
  for (SQCollectable* c = _gcchain; c; c = c->_gcnext) {
    c->_gcrefs = (intptr_t)c->_uiRef;
    c->_gcmarked = false;
  }
  SubtractVisitor sub;
  for (SQCollectable* c = _gcchain; c; c = c->_gcnext) c->Traverse(sub);
  // objects referenced from outside (the host, the C stack, the VM) and all they reach live
  // (open outers are owned by their VM's list: that reference counts as outside, keeping
  // them, which is safe)
  MarkVisitor mark;
  for (SQCollectable* c = _gcchain; c; c = c->_gcnext) {
    if (c->_gcrefs <= 0 || c->_gcmarked) continue;
    mark.Push(c);
    while (mark.stack) {
      SQCollectable* top = mark.stack;
      mark.stack = top->_gcvisitnext;
      top->Traverse(mark);
    }
  }
  // the fields get their values back before anything else happens
  SQInteger n = 0;
  SQCollectable* prev = nullptr;
  for (SQCollectable* c = _gcchain; c; c = c->_gcnext) {
    c->_gcprev = prev;
    c->_sharedstate = this;
    prev = c;
    if (!c->_gcmarked) n++;
  }
  std::vector<SQObjectPtr> garbage;
  try {
    garbage.reserve((size_t)n);
  } catch (const std::bad_alloc&) {
    n = 0;  // no memory to hold them: nothing is freed this time
  }
  for (SQCollectable* c = _gcchain; c; c = c->_gcnext) {
    if (!c->_gcmarked && n > 0) {
      SQObject o;
      o._type = TypeOf(c);
      o._unVal.raw = 0;
      o._unVal.pRefCounted = c;
      garbage.push_back(SQObjectPtr(o));
    }
    c->_gcmarked = false;
  }
  if (resurrected) {
    // hand the unreachable objects back instead of freeing them
    resurrected->swap(garbage);
    return n;
  }
  for (auto& g : garbage) static_cast<SQCollectable*>(_refcounted(g))->Finalize();
  garbage.clear();
  return n;
}
