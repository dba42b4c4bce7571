// A VM with the base, math and string libraries whose print and error output is captured.
#pragma once
#include <string>
#include "squirrel.h"

class ScriptVM {
 public:
  ScriptVM();
  ~ScriptVM();
  ScriptVM(const ScriptVM&) = delete;
  ScriptVM& operator=(const ScriptVM&) = delete;

  HSQUIRRELVM vm() const { return _v; }
  // Compiles source under the given name and leaves the closure on the stack.
  bool Compile(const std::string& source, const char* name);
  // Calls the closure on top of the stack with the root table as this (and pops it).
  bool CallTop();
  // Text of the last error ("" if it is not a string).
  std::string LastError();

  std::string out;  // print()
  std::string err;  // error handlers, call stacks

 private:
  HSQUIRRELVM _v;
};
