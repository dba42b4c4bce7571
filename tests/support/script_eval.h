// Script snippets run from a test, and what they return as text.
#pragma once
#include <string>
#include "squirrel.h"

namespace testing_support {

// A value as text: integers and bools as written, strings quoted, tables as {k=v,...} with
// the keys sorted, anything else "<other>".
std::string DescribeValue(HSQUIRRELVM v, SQInteger idx);

// Compiles code under the source name and calls it with the root table as `this`; answers
// DescribeValue of its result, "error: <text>" (or "error of type <value>") when it raises,
// or "compile error". The stack is left as it was.
std::string EvalDescribed(HSQUIRRELVM v, const std::string& code, const char* source);

// An engine error raised by function on line 1 of source, as EvalDescribed reports it.
std::string EngineErrorText(const char* source, const char* function, const std::string& message);

}  // namespace testing_support
