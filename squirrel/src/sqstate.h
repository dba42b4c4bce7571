// State shared by a VM and all its threads: strings, registry, constants, delegates, GC list.
#pragma once
#include <exception>
#include <vector>
#include "sqobject.h"
#include "sqstring.h"
#include "sqtable.h"
#include "sqclass.h"

struct SQSharedState {
  SQStringTable _strings;
  SQCollectable* _gcchain = nullptr;
  // Automatic cycle collection: runs at a safe point of the loop once the number of live
  // collectable objects reaches the threshold (twice the survivors of the last run).
  static constexpr SQUnsignedInteger kMinGCThreshold = 16384;
  SQUnsignedInteger _gclive = 0;
  SQUnsignedInteger _gcthreshold = kMinGCThreshold;
  bool GCDue() const { return _gclive >= _gcthreshold; }
  void AutoCollect();
  SQObjectPtr _registry;
  SQObjectPtr _consts;
  SQObjectPtr _metamethodnames[MT_LAST];
  SQObjectPtr _constructorname;
  SQObjectPtr _emptystring;
  // Error texts made in advance: raising them allocates nothing, so they can be raised when
  // memory has run out.
  SQObjectPtr _outofmemorytext;
  SQObjectPtr _nativeexceptiontext;
  // default delegates
  SQObjectPtr _table_default_delegate;
  SQObjectPtr _array_default_delegate;
  SQObjectPtr _string_default_delegate;
  SQObjectPtr _number_default_delegate;  // integer, float and bool
  SQObjectPtr _generator_default_delegate;
  SQObjectPtr _closure_default_delegate;
  SQObjectPtr _thread_default_delegate;
  SQObjectPtr _class_default_delegate;
  SQObjectPtr _instance_default_delegate;
  SQObjectPtr _weakref_default_delegate;
  SQObjectPtr _userdata_default_delegate;
  SQPRINTFUNCTION _printfunc = nullptr;
  SQPRINTFUNCTION _errorfunc = nullptr;
  SQCOMPILERERROR _compilererrorhandler = nullptr;
  SQUserPointer _foreignptr = nullptr;
  SQRELEASEHOOK _releasehook = nullptr;
  bool _debuginfo = false;  // emit LINE instructions (line events of debug hooks)
  bool _notifyallexceptions = false;
  // A C++ exception thrown by a native function: the script unwinds without running its
  // catch blocks, and the outermost sq_call rethrows it to the embedding program.
  std::exception_ptr _nativeexception;
  // Step budget (sq_setstepbudget): backward jumps, script calls and caught errors each cost
  // one step; once none is left every call and loop iteration fails and no trap catches.
  bool _budgeted = false;
  SQInteger _stepsleft = 0;
  bool _closing = false;
  std::vector<char> _scratchpad;
  SQVM* _rootvm = nullptr;

  SQSharedState();
  ~SQSharedState();
  void Init();
  SQString* Str(const char* s, SQInteger len = -1) { return SQString::Create(this, s, len); }
  // Runs the cycle collector; returns the number of objects freed.
  SQInteger CollectGarbage();
  // Finds the unreachable objects; with resurrected set they are stored there, not freed.
  SQInteger Collect(std::vector<SQObjectPtr>* resurrected);
  SQObjectPtr* DelegateFor(SQObjectType t);
};

#define _ss(v) ((v)->_sharedstate)
