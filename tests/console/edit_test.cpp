// Field texts of the A, I, F and E fields. Values whose printed digits depend on the exact
// double are given as bit patterns; the comment next to each gives its exact decimal value
// where that is what the case is about.
#include "console/edit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace endow {
namespace {

double bits(std::uint64_t b) { return std::bit_cast<double>(b); }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct NumberCase {
  char kind;  // 'F' or 'E'
  int w, d, k;
  double value;
  const char* text;
};

void check(const NumberCase& c) {
  const std::string got = c.kind == 'F' ? edit_F(c.value, c.w, c.d, c.k) : edit_E(c.value, c.w, c.d, c.k);
  EXPECT_EQ(got, c.text) << c.k << "P " << c.kind << c.w << "." << c.d << " of " << c.value;
  EXPECT_EQ(got.size(), static_cast<std::size_t>(c.w));
}

TEST(EditF, FixedPointTexts) {
  const NumberCase cases[] = {
      // The documented examples.
      {'F', 4, 1, 0, 5.0, " 5.0"},
      {'F', 4, 1, 0, 95.0, "95.0"},
      {'F', 4, 1, 0, bits(0x4058fd70a3d70a3d), "****"},  // 99.96 rounds to 100.0
      {'F', 4, 1, 0, 0.5, "  .5"},
      {'F', 4, 1, 0, -0.004, "  .0"},
      {'F', 4, 1, 0, -0.04, " -.0"},
      {'F', 5, 4, 0, bits(0x3fee666666666666), ".9500"},  // 0.95 = 0.94999999999999995559...
      {'F', 3, 2, 0, 0.05, ".05"},
      {'F', 6, 3, 0, -1.645, "-1.645"},
      {'F', 6, 4, 0, 1.0, "1.0000"},
      {'F', 5, 4, 0, 1.0, "*****"},  // a probability of 1 in F5.4
      // Carries that add a digit.
      {'F', 4, 1, 0, 9.96, "10.0"},
      {'F', 4, 1, 0, 0.96, " 1.0"},
      {'F', 4, 1, 0, 0.06, "  .1"},  // every digit below the last shown place
      {'F', 3, 0, 0, 0.5, " 1."},
      {'F', 6, 1, 0, -999.95, "******"},
      {'F', 7, 1, 0, -999.95, "-1000.0"},
      // Half away from zero on the 16 decimal digits, not on the exact binary value.
      {'F', 4, 1, 0, bits(0x3fc3333333333333), "  .2"},  // 0.15 = 0.14999999999999999444...
      {'F', 4, 1, 0, -0.15, " -.2"},
      {'F', 4, 2, 0, bits(0x3ff0147ae147ae14), "1.01"},  // 1.005 = 1.00499999999999989341...
      {'F', 5, 2, 0, bits(0x4005666666666666), " 2.68"},  // 2.675 = 2.67499999999999982236...
      {'F', 4, 2, 0, 0.125, " .13"},
      {'F', 3, 0, 0, -2.5, "-3."},
      // Digits past the 16th print as 0.
      {'F', 20, 18, 0, bits(0x3fb999999999999a), " .100000000000000000"},    // 0.1 = 0.1000000000000000055...
      {'F', 20, 17, 0, bits(0x3fd3333333333334), "  .30000000000000000"},    // 0.30000000000000004440...
      {'F', 22, 0, 0, bits(0x43b0000000000000), "  1152921504606847000."},  // 2^60 = 1152921504606846976
      {'F', 25, 0, 0, bits(0x44b52d02c7e14af6), " 99999999999999990000000."},  // 1e23 = 99999999999999991611392
      // No digit before the point for a zero integer part; a 0 only when d = 0.
      {'F', 6, 4, 0, 0.0, " .0000"},
      {'F', 3, 0, 0, 0.0, " 0."},
      {'F', 3, 0, 0, 0.4, " 0."},
      {'F', 3, 0, 0, -0.4, "-0."},   // magnitude at least 10^-1: keeps its sign
      {'F', 2, 0, 0, -0.4, "**"},    // ... and no longer fits
      {'F', 3, 0, 0, -0.04, " 0."},
      // Values that round to zero: the sign depends on the magnitude 10^-(d+1).
      {'F', 4, 1, 0, -0.01, " -.0"},
      {'F', 4, 1, 0, -0.0099, "  .0"},
      {'F', 6, 4, 0, bits(0xbee4f8b588e368f1), "-.0000"},  // -1e-5 = -0.0000100000000000000008...
      {'F', 5, 4, 0, bits(0xbee4f8b588e368f1), "*****"},   // the sign makes it too long
      {'F', 5, 4, 0, -1e-300, ".0000"},
      {'F', 4, 1, 0, -0.0, "  .0"},  // negative zero
      // Large values and non-finite values.
      {'F', 4, 1, 0, 1e300, "****"},
      {'F', 4, 1, 0, kInf, "****"},
      {'F', 4, 1, 0, -kInf, "****"},
      {'F', 6, 3, 0, kNaN, "******"},
      // Scale factor: the value times 10^k.
      {'F', 6, 2, 1, 1.5, " 15.00"},
      {'F', 6, 4, -2, 12.5, " .1250"},
  };
  for (const NumberCase& c : cases) check(c);
}

TEST(EditE, ScientificTexts) {
  const NumberCase cases[] = {
      // The documented examples.
      {'E', 12, 5, 1, 1234.5, " 1.23450E+03"},
      {'E', 12, 5, 1, -0.001, "-1.00000E-03"},
      {'E', 12, 5, 1, 0.0, " 0.00000E+00"},
      {'E', 11, 4, 1, 1234.5, " 1.2345E+03"},
      {'E', 12, 5, 0, bits(0x40934a3d70a3d70a), "  .12346E+04"},  // 1234.56
      {'E', 12, 5, 1, 5000.0, " 5.00000E+03"},
      // Zero and negative zero.
      {'E', 12, 5, 0, 0.0, "  .00000E+00"},
      {'E', 12, 5, 1, -0.0, " 0.00000E+00"},
      {'E', 12, 5, 0, -0.0, "  .00000E+00"},
      // Carries that move the exponent.
      {'E', 12, 5, 1, 9.999996, " 1.00000E+01"},
      {'E', 12, 5, 0, 0.999996, "  .10000E+01"},
      {'E', 12, 5, 1, -9.999996e99, "-1.00000+100"},
      // Half away from zero on the 16 decimal digits.
      {'E', 12, 5, 1, bits(0x3ff3c0c73abc9470), " 1.23457E+00"},  // 1.234565 = 1.23456499999999991246...
      {'E', 12, 5, 1, bits(0x400000029f16b11c), " 2.00001E+00"},  // 2.000005 = 2.00000499999999981071...
      // Exponents 99, 100 and beyond, -99, -100, and the ends of the double range.
      {'E', 12, 5, 1, 1e99, " 1.00000E+99"},
      {'E', 12, 5, 0, 1e98, "  .10000E+99"},
      {'E', 12, 5, 0, 1e99, "  .10000+100"},
      {'E', 12, 5, 1, 1e100, " 1.00000+100"},
      {'E', 12, 5, 1, 1e-99, " 1.00000E-99"},
      {'E', 12, 5, 1, 1e-100, " 1.00000-100"},
      {'E', 12, 5, 0, 1e-100, "  .10000E-99"},
      {'E', 12, 5, 0, 1e-101, "  .10000-100"},
      {'E', 12, 5, 1, bits(0x7fefffffffffffff), " 1.79769+308"},
      {'E', 12, 5, 1, bits(0x0000000000000001), " 4.94066-324"},  // smallest subnormal
      {'E', 12, 5, 0, bits(0x0000000000000001), "  .49407-323"},
      {'E', 12, 5, 1, bits(0x000012688b70e62b), " 1.00000-310"},  // 1e-310 = 9.99999999999996944...e-311
      // Too long, and non-finite values.
      {'E', 11, 5, 1, -1234.5, "***********"},
      {'E', 12, 5, 1, kInf, "************"},
      {'E', 12, 5, 1, kNaN, "************"},
      {'E', 12, 5, 0, -kInf, "************"},
      // Other scale factors: k digits before the point for 0 < k < d+2, |k| leading
      // zeros for -d < k <= 0, asterisks outside.
      {'E', 12, 5, 2, 1234.5, " 12.3450E+02"},
      {'E', 12, 5, -1, 1234.5, "  .01235E+05"},
      {'E', 12, 5, 6, 1234.5, " 123450.E-02"},
      {'E', 12, 5, 7, 1234.5, "************"},
      {'E', 12, 5, -5, 1234.5, "************"},
  };
  for (const NumberCase& c : cases) check(c);
}

TEST(EditI, IntegerTexts) {
  struct Case {
    std::int32_t value;
    int w;
    const char* text;
  };
  const Case cases[] = {
      {3, 2, " 3"},
      {123, 2, "**"},
      {0, 1, "0"},
      {-5, 2, "-5"},
      {-10, 2, "**"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
      {std::numeric_limits<std::int32_t>::max(), 12, "  2147483647"},
  };
  for (const Case& c : cases) EXPECT_EQ(edit_I(c.value, c.w), c.text) << c.value;
}

TEST(EditA, CharacterTexts) {
  EXPECT_EQ(edit_A("AREA     ", 9), "AREA     ");
  EXPECT_EQ(edit_A("AB", 5), "   AB");
  EXPECT_EQ(edit_A("ABCDE", 3), "ABC");
  EXPECT_EQ(edit_A("", 2), "  ");
}

// Text from the input cannot act on the terminal nor split a record: each control character
// shows as one "?", in an A field as in a quote; UTF-8 and every other byte pass unchanged.
TEST(EditA, ControlCharactersShowAsQuestionMarks) {
  const struct {
    std::string_view value;
    int w;
    std::string text;
  } cases[] = {
      {"X\x1b]0;T\x07\x1b[2J", 10, "X?]0;T??[2"},   // a title set and a screen cleared
      {std::string_view("A\nB\0C\r", 6), 7, " A?B?C?"},  // a line end, a NUL, a CR
      {"\x7f\t", 2, "??"},
      {"\xc2\x9b" "2J", 4, "?2J"},                    // the C1 code CSI in its UTF-8 form
      {"\xc2\x9f\xc2\xa0", 4, "?\xc2\xa0"},         // U+009F a code, U+00A0 a character
      {"S\xc3\xa3O PAULO \xe2\x80\x94 \xe5\x8c\x97", 18,
       "S\xc3\xa3O PAULO \xe2\x80\x94 \xe5\x8c\x97"},
      {"\xff\xfe\x80 ~", 5, "\xff\xfe\x80 ~"},       // bytes that are not UTF-8 stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(edit_A(c.value, c.w), c.text) << c.value;
}

TEST(Edit, WidthBelowOneIsAProgrammingError) {
  EXPECT_THROW(edit_F(1.0, 0, 1), std::invalid_argument);
  EXPECT_THROW(edit_E(1.0, 12, -1), std::invalid_argument);
  EXPECT_THROW(edit_I(1, 0), std::invalid_argument);
}

}  // namespace
}  // namespace endow
