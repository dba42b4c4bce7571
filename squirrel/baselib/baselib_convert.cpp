// Number conversions shared by the scalar and string delegates.
#include "baselib_convert.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace sqbase {

SQInteger FloatToInteger(SQFloat f) {
  // -2^31 and 2^31 are exact floats; NaN fails both tests.
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<SQInteger>(f);
}

bool ParseNumber(const SQChar* s, int base, ParsedNumber& out) {
  if (base != 0 && (base < 2 || base > 36)) return false;
  char* end = nullptr;
  if (base == 10 && strpbrk(s, ".eE") != nullptr) {
    double d = strtod(s, &end);
    if (end == s) return false;
    out.isFloat = true;
    out.f = static_cast<SQFloat>(d);
    out.i = FloatToInteger(out.f);
    return true;
  }
  errno = 0;
  long long n = strtoll(s, &end, base);
  if (end == s) return false;
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  out.isFloat = false;
  out.i = static_cast<SQInteger>(n);
  out.f = static_cast<SQFloat>(out.i);
  return true;
}

}  // namespace sqbase
