/*
 * Fills the state that a VM and its threads share, then maps value types to their default
 * delegates. The constructor leaves this to Init, which has to run before DelegateFor leads to a
 * table.
 */
#include "sqstate.h"
#include "sqarray.h"
#include "sqclosure.h"
#include "sqvm.h"

SQSharedState::SQSharedState() {}

void SQSharedState::Init() {
  static const char* const names[] = {SQ_METAMETHOD_NAMES};
  // The names must stand in the order of the MT_ values, with at least MT_LAST of them, or this
  // loop reads past the array.
  for (int i = 0; i < MT_LAST; i++) _metamethodnames[i] = SQObjectPtr(Str(names[i]));
  _constructorname = SQObjectPtr(Str("constructor"));
  _emptystring = SQObjectPtr(Str(""));
  _outofmemorytext = SQObjectPtr(Str("out of memory"));
  _nativeexceptiontext = SQObjectPtr(Str("native exception"));
  _registry = SQObjectPtr(SQTable::Create(this, 0));
  _consts = SQObjectPtr(SQTable::Create(this, 0));
  SQObjectPtr* dds[] = {&_table_default_delegate, &_array_default_delegate, &_string_default_delegate,
                        &_number_default_delegate, &_generator_default_delegate, &_closure_default_delegate,
                        &_thread_default_delegate, &_class_default_delegate, &_instance_default_delegate,
                        &_weakref_default_delegate, &_userdata_default_delegate};
  // Size 0 allocates no nodes: a delegate that never gets a slot keeps using the shared empty
  // node.
  for (SQObjectPtr* d : dds) *d = SQObjectPtr(SQTable::Create(this, 0));
}

SQSharedState::~SQSharedState() {}

// Returns the address of the member, so a caller can replace the delegate itself; null for types
// without one, such as OT_NULL.
SQObjectPtr* SQSharedState::DelegateFor(SQObjectType t) {
  switch (t) {
    case OT_TABLE: return &_table_default_delegate;
    case OT_ARRAY: return &_array_default_delegate;
    case OT_STRING: return &_string_default_delegate;
    case OT_INTEGER:
    case OT_FLOAT:
    case OT_BOOL: return &_number_default_delegate;
    case OT_GENERATOR: return &_generator_default_delegate;
    case OT_CLOSURE:
    case OT_NATIVECLOSURE: return &_closure_default_delegate;
    case OT_THREAD: return &_thread_default_delegate;
    case OT_CLASS: return &_class_default_delegate;
    case OT_INSTANCE: return &_instance_default_delegate;
    case OT_WEAKREF: return &_weakref_default_delegate;
    case OT_USERDATA: return &_userdata_default_delegate;
    default: return nullptr;
  }
}
