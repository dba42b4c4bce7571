// The math library: C's mathematical functions on the VM's single-precision floats.
#include <math.h>
#include <stdlib.h>

#include "sqlibhelpers.h"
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

// The float functions (f1 or f2 set) may also be run in line by the VM when called with
// numbers.
struct MathFunction {
  const char* name;
  SQFUNCTION f;
  SQInteger nparamscheck;
  const char* typemask;
  double (*f1)(double);
  double (*f2)(double, double);
};
const MathFunction kMathFunctions[] = {
    {"sqrt", UnaryFloat<sqrt>, 2, ".n", sqrt, nullptr},
    {"sin", UnaryFloat<sin>, 2, ".n", sin, nullptr},
    {"cos", UnaryFloat<cos>, 2, ".n", cos, nullptr},
    {"asin", UnaryFloat<asin>, 2, ".n", asin, nullptr},
    {"acos", UnaryFloat<acos>, 2, ".n", acos, nullptr},
    {"log", UnaryFloat<log>, 2, ".n", log, nullptr},
    {"log10", UnaryFloat<log10>, 2, ".n", log10, nullptr},
    {"tan", UnaryFloat<tan>, 2, ".n", tan, nullptr},
    {"atan", UnaryFloat<atan>, 2, ".n", atan, nullptr},
    {"atan2", BinaryFloat<atan2>, 3, ".nn", nullptr, atan2},
    {"pow", BinaryFloat<pow>, 3, ".nn", nullptr, pow},
    {"floor", UnaryFloat<floor>, 2, ".n", floor, nullptr},
    {"ceil", UnaryFloat<ceil>, 2, ".n", ceil, nullptr},
    {"exp", UnaryFloat<exp>, 2, ".n", exp, nullptr},
    {"fabs", UnaryFloat<fabs>, 2, ".n", fabs, nullptr},
    {"abs", MathAbs, 2, ".n", nullptr, nullptr},
    {"rand", MathRand, 1, nullptr, nullptr, nullptr},
    {"srand", MathSrand, 2, ".n", nullptr, nullptr},
};

}  // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
  for (const MathFunction& f : kMathFunctions) {
    sq_pushstring(v, f.name, -1);
    sq_newclosure(v, f.f, 0);
    sq_setparamscheck(v, f.nparamscheck, f.typemask);
    sq_setnativeclosurename(v, -1, f.name);
    if (f.f1 || f.f2) sq_setmathintrinsic(v, -1, f.f1, f.f2);
    sq_newslot(v, -3, SQFalse);
  }
  sq_pushstring(v, "RAND_MAX", -1);
  sq_pushinteger(v, RAND_MAX);
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "PI", -1);
  sq_pushfloat(v, static_cast<SQFloat>(3.14159265358979323846));
  sq_newslot(v, -3, SQFalse);
  return SQ_OK;
}
