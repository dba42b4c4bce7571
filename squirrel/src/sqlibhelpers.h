// Helpers for the library's own natives that loop: calling script functions (sort
// comparators, array.map, filter, apply, reduce) with the values going straight into the
// callee's frame instead of being pushed one by one, and reading and filling arrays without
// a push per element.
#pragma once
#include <stdint.h>
#include "squirrel.h"

// Natives of the base library that the loop runs itself, without a frame, when the call has
// exactly the shape the native accepts (any other call goes to the native, which raises the
// errors). Each does what its native does.
enum SQIntrinsic : uint8_t {
  SQI_NONE,
  SQI_ARRAY_APPEND,  // array.append(v), array.push(v)
  SQI_ARRAY_LEN,     // array.len()
  SQI_ARRAY_POP,     // array.pop() of a non-empty array
  SQI_ARRAY_TOP,     // array.top() of a non-empty array
  SQI_STRING_LEN,    // string.len()
  SQI_MATH_1,        // f(x) of a number, in double precision, rounded to a float
  SQI_MATH_2,        // f(x, y) of two numbers, the same way
};

// Calls the function at stack index funcidx with values[0] as 'this' and values[1..n-1] as its
// arguments and pushes the result: sq_call(v, n, SQTrue, SQFalse) of the pushed values,
// without the pushes and pops.
SQRESULT sq_callvalues(HSQUIRRELVM v, SQInteger funcidx, const HSQOBJECT* values, SQInteger n);

// Element pos of the array at stack index idx, borrowed (valid while the array holds it; a
// weak reference reads as its target). False when out of range or not an array.
bool sq_arrayelement(HSQUIRRELVM v, SQInteger idx, SQInteger pos, HSQOBJECT* out);

// Sets elements [from, to) of the array at stack index idx (an array, at least that long)
// to value.
void sq_arrayfill(HSQUIRRELVM v, SQInteger idx, SQInteger from, SQInteger to, const HSQOBJECT& value);

// Marks the native closure at idx as one the loop may run itself (an SQIntrinsic); the
// closure's own function must do exactly the same.
void sq_setintrinsic(HSQUIRRELVM v, SQInteger idx, int intrinsic);

// Marks the native closure at idx as computing f1(x) (SQI_MATH_1) or f2(x, y) (SQI_MATH_2)
// of its number arguments, made floats, and returning the result as a float; its own function
// must do exactly that (and take one or two arguments checked to be numbers).
void sq_setmathintrinsic(HSQUIRRELVM v, SQInteger idx, double (*f1)(double), double (*f2)(double, double));
