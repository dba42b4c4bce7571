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
struct SubtractVisitor : GCVisitor {
  void Visit(const SQObject& o) override {
    if (!ISREFCOUNTED(o._type) || o._type == OT_STRING || o._type == OT_FUNCPROTO || o._type == OT_WEAKREF) return;
    SQCollectable* c = static_cast<SQCollectable*>(o._unVal.pRefCounted);
    c->_gcrefs--;
  }
};

struct MarkVisitor : GCVisitor {
  std::vector<SQCollectable*>* stack;
  void Visit(const SQObject& o) override {
    if (!ISREFCOUNTED(o._type) || o._type == OT_STRING || o._type == OT_FUNCPROTO || o._type == OT_WEAKREF) return;
    SQCollectable* c = static_cast<SQCollectable*>(o._unVal.pRefCounted);
    if (c->_gcrefs != -1) {
      c->_gcrefs = -1;
      stack->push_back(c);
    }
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
  std::vector<SQCollectable*> all;
  for (SQCollectable* c = _gcchain; c; c = c->_gcnext) {
    c->_gcrefs = (SQInteger)c->_uiRef;
    all.push_back(c);
  }
  SubtractVisitor sub;
  for (SQCollectable* c : all) c->Traverse(sub);
  // open outers are owned by their VM's list: that reference is internal too
  std::vector<SQCollectable*> stack;
  MarkVisitor mark;
  mark.stack = &stack;
  for (SQCollectable* c : all) {
    if (c->_gcrefs > 0) {
      c->_gcrefs = -1;
      stack.push_back(c);
    }
  }
  while (!stack.empty()) {
    SQCollectable* c = stack.back();
    stack.pop_back();
    c->Traverse(mark);
  }
  std::vector<SQObjectPtr> garbage;
  for (SQCollectable* c : all) {
    if (c->_gcrefs != -1) {
      SQObject o;
      o._type = TypeOf(c);
      o._unVal.raw = 0;
      o._unVal.pRefCounted = c;
      garbage.push_back(SQObjectPtr(o));
    }
  }
  SQInteger n = (SQInteger)garbage.size();
  if (resurrected) {
    // hand the unreachable objects back instead of freeing them
    resurrected->swap(garbage);
    return n;
  }
  for (auto& g : garbage) static_cast<SQCollectable*>(_refcounted(g))->Finalize();
  garbage.clear();
  return n;
}
