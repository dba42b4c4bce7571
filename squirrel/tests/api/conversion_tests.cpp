// Float to integer conversions at the API: defined for every float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "squirrel.h"

TEST(Conversions, FloatsBeyondTheIntegerRangeGiveTheMostNegativeInteger) {
  HSQUIRRELVM v = sq_open(1024);
  // Conversion truncates toward zero, so -7.9 gives -7. 2147483520 is the largest single-precision
  // float below 2^31 and still converts exactly; the next one, 2147483648, is already out of range
  // and gives INT32_MIN, as NAN does.
  const struct { SQFloat value; SQInteger expected; } cases[] = {
      {7.9f, 7}, {-7.9f, -7}, {2147483520.0f, 2147483520}, {-2147483648.0f, INT32_MIN},
      {2147483648.0f, INT32_MIN}, {-3.7e25f, INT32_MIN}, {1e30f, INT32_MIN}, {NAN, INT32_MIN},
  };
  for (const auto& c : cases) {
    sq_pushfloat(v, c.value);
    SQInteger got = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &got)));
    EXPECT_EQ(got, c.expected) << c.value;
    sq_pop(v, 1);
  }
  sq_close(v);
}
