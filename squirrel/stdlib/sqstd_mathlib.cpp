// The math library: C's mathematical functions on the VM's single-precision floats.
#include <math.h>
#include <stdlib.h>

#include "sqstd_register.h"
#include "sqstdmath.h"

namespace {

// Functions of one float giving a float; computed in double precision, then rounded.
template <double (*F)(double)>
SQInteger UnaryFloat(HSQUIRRELVM v) {
  // The type mask in kMathFunctions admits only numbers, so the result of sq_getfloat is not
  // checked. An argument outside the domain raises no script error: sqrt(-1) pushes a NaN.
  SQFloat x;
  sq_getfloat(v, 2, &x);
  sq_pushfloat(v, static_cast<SQFloat>(F(x)));
  return 1;
}

// Index 1 is `this`, so the script's arguments start at 2 and keep their order: pow(2, 3) gives 8.
template <double (*F)(double, double)>
SQInteger BinaryFloat(HSQUIRRELVM v) {
  SQFloat x, y;
  sq_getfloat(v, 2, &x);
  sq_getfloat(v, 3, &y);
  sq_pushfloat(v, static_cast<SQFloat>(F(x, y)));
  return 1;
}

// The argument is truncated to an integer; the most negative integer stays as it is.
SQInteger MathAbs(HSQUIRRELVM v) {
  SQInteger x;
  sq_getinteger(v, 2, &x);
  sq_pushinteger(v, x < 0 ? static_cast<SQInteger>(0u - static_cast<SQUnsignedInteger>(x)) : x);
  return 1;
}

// The generator state belongs to the C library, so VMs in one process share it.
SQInteger MathRand(HSQUIRRELVM v) {
  sq_pushinteger(v, static_cast<SQInteger>(rand()));
  return 1;
}

// A negative seed wraps to unsigned.
SQInteger MathSrand(HSQUIRRELVM v) {
  SQInteger seed;
  sq_getinteger(v, 2, &seed);
  srand(static_cast<unsigned>(seed));
  return 0;
}

// The count includes `this`, so 2 means one argument. In the mask '.' accepts any type and 'n' an
// integer or float. The null entry ends the list.
const SQRegFunction kMathFunctions[] = {
    {"sqrt", UnaryFloat<sqrt>, 2, ".n"},
    {"sin", UnaryFloat<sin>, 2, ".n"},
    {"cos", UnaryFloat<cos>, 2, ".n"},
    {"asin", UnaryFloat<asin>, 2, ".n"},
    {"acos", UnaryFloat<acos>, 2, ".n"},
    {"log", UnaryFloat<log>, 2, ".n"},
    {"log10", UnaryFloat<log10>, 2, ".n"},
    {"tan", UnaryFloat<tan>, 2, ".n"},
    {"atan", UnaryFloat<atan>, 2, ".n"},
    {"atan2", BinaryFloat<atan2>, 3, ".nn"},
    {"pow", BinaryFloat<pow>, 3, ".nn"},
    {"floor", UnaryFloat<floor>, 2, ".n"},
    {"ceil", UnaryFloat<ceil>, 2, ".n"},
    {"exp", UnaryFloat<exp>, 2, ".n"},
    {"fabs", UnaryFloat<fabs>, 2, ".n"},
    {"abs", MathAbs, 2, ".n"},
    {"rand", MathRand, 1, nullptr},
    {"srand", MathSrand, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Expects the target table on top of the stack. Each sq_newslot pops its key and value, which
// leaves the table at -3 again for the next pair.
SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
  sqstd::RegisterFunctions(v, kMathFunctions);
  sq_pushstring(v, "RAND_MAX", -1);
  sq_pushinteger(v, RAND_MAX);
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "PI", -1);
  sq_pushfloat(v, static_cast<SQFloat>(3.14159265358979323846));
  sq_newslot(v, -3, SQFalse);
  return SQ_OK;
}
