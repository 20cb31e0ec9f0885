// The fast number writer against the C library's printf itself, over values
// where the two ways of writing could part: rounding halves, the switch
// between fixed and exponent forms, signed zeros, the extremes and non-numbers.
#include "core/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace morvex {
namespace {

TEST(NumberFormat, WritesWhatPrintfWrites) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 2.5, 0.125, 1e-5, 1.00005e-4, 123456.5, 999999.5, 9999995.0,
                           1e15, 1.5e-310, 5e-324, 1.7976931348623157e308, 0.1 + 0.2, 1.0 / 3.0, -2.0 / 3.0,
                           12345.678949999, 0.99999995, 99.99995, 4.35e-7, 6.02214076e23,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::nan("")};
  const int generalPrecisions[] = {1, 4, 6, 10, 17};
  const int fixedPrecisions[] = {0, 4, 10};
  const int widths[] = {0, 15};
  char expected[512];
  for (double v : values) {
    for (int width : widths) {
      for (int p : generalPrecisions) {
        std::snprintf(expected, sizeof(expected), "%*.*g", width, p, v);
        std::string got;
        AppendGeneral(got, v, p, width);
        EXPECT_EQ(got, expected) << "%" << width << "." << p << "g of " << v;
      }
      for (int p : fixedPrecisions) {
        std::snprintf(expected, sizeof(expected), "%*.*f", width, p, v);
        std::string got;
        AppendFixed(got, v, p, width);
        EXPECT_EQ(got, expected) << "%" << width << "." << p << "f of " << v;
      }
    }
  }
  for (unsigned long long u : {0ull, 7ull, 1234567ull, 18446744073709551615ull}) {
    std::snprintf(expected, sizeof(expected), "%7llu", u);
    std::string got;
    AppendUnsigned(got, u, 7);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace morvex
