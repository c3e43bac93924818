/*
 * Tests the regional conversions between numbers and text, whose default decimal separator is a
 * comma. FloatToStr picks between fixed and exponent form, and FloatToStrF rounds to a given
 * number of decimals. TryStrToFloat, TryStrToInt and TryStrToBool report failure through their
 * result. Each test runs a table of cases through a Try form, then checks that the plain form
 * raises EConvertError. Where the message is checked, it quotes the input.
 */
#include "platform/rtl/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace rtl {
namespace {

// At most fifteen significant digits are written: 1/24 becomes 0,0416666666666667. 0,00001 stays
// fixed, but 1E-6 and anything smaller switch to exponent form. A sixteen-digit integer also
// switches, rounded to fifteen digits: 1234567890123456 gives 1,23456789012346E15.
TEST(FloatToStr, ShortestTextWithFifteenDigits) {
  const struct {
    long double value;
    const char *expected;
  } cases[] = {
      {0, "0"},
      {1.5, "1,5"},
      {-0.5, "-0,5"},
      {12, "12"},
      {0.1875, "0,1875"},
      {0.1, "0,1"},
      {1.0 / 24, "0,0416666666666667"},
      {1e-11, "1E-11"},
      {0.00001, "0,00001"},
      {0.000001, "1E-6"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1,23456789012346E15"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {std::nan(""), "NAN"},
  };
  // The value is printed as a double beside a failure, so the failing row can be found.
  for (const auto &c : cases)
    EXPECT_EQ(FloatToStr(c.value), c.expected) << static_cast<double>(c.value);
}

TEST(FloatToStrF, FixedRoundsHalfAwayFromZeroOnTheDecimalForm) {
  const struct {
    double value;
    int digits;
    const char *expected;
  } cases[] = {
      {2.5, 0, "3"},
      {0.5, 0, "1"},
      {0.49, 0, "0"},
      {9.995, 2, "9,99"},
      {9.9951, 2, "10,00"},
      {0.004, 2, "0,00"},
      {-0.006, 2, "-0,01"},
      {1e-11, 2, "0,00"},
      {99.5, 0, "100"},
      {0.05, 1, "0,1"},
      {123.456, 5, "123,45600"},
  };
  // The third argument is the precision and the fourth the number of decimals, so 123.456 with 5
  // decimals pads to 123,45600.
  for (const auto &c : cases)
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffFixed, 18, c.digits), c.expected) << c.value;
}

// Only the comma is read with default settings, so "0.5" fails. Surrounding blanks are skipped,
// but a blank inside ("1 000") or trailing letters fail. Either side of the separator may be
// empty, though not both (","). An exponent marker needs digits after it ("1E" fails).
TEST(StrToFloat, ReadsTheRegionalSeparatorOnly) {
  const struct {
    const char *text;
    bool ok;
    long double value;
  } cases[] = {
      {"0,5", true, 0.5},  {" -1,25 ", true, -1.25}, {"1,", true, 1}, {",5", true, 0.5},
      {"1E3", true, 1000}, {"2,5e-1", true, 0.25},   {"+7", true, 7}, {"0.5", false, 0},
      {"", false, 0},      {"abc", false, 0},        {",", false, 0}, {"1E", false, 0},
      {"1,5x", false, 0},  {"1 000", false, 0},
  };
  for (const auto &c : cases) {
    // The value is compared only on success; what it holds after a failed conversion is not
    // checked.
    long double value = -99;
    EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(static_cast<double>(value), static_cast<double>(c.value)) << c.text;
    }
  }
  EXPECT_THROW(StrToFloat("x"), EConvertError);
  // A copy of the settings with a dot separator makes the two-argument StrToFloat read "0.5".
  TFormatSettings dot = FormatSettings();
  dot.DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloat("0.5", dot)), 0.5);
}

// Text with "$" or "0x" is hexadecimal and fills the 32 bits as they stand, so "$FFFFFFFF" reads
// as -1. Decimal text outside the int32 range fails, as 2147483648 does. Leading blanks are
// skipped, but unlike the float reader a trailing blank fails. A sign or prefix with no digits
// after it fails.
TEST(StrToInt, DecimalAndHex) {
  const struct {
    const char *text;
    bool ok;
    int value;
  } cases[] = {
      {"12", true, 12},
      {"  -7", true, -7},
      {"+3", true, 3},
      {"$FF", true, 255},
      {"0x1a", true, 26},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"12 ", false, 0},
      {"", false, 0},
      {"1.5", false, 0},
      {"-", false, 0},
      {"$", false, 0},
  };
  for (const auto &c : cases) {
    int value = -99;
    EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // FAIL is reached only if StrToInt returns instead of throwing.
  try {
    StrToInt("x1");
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
  }
}

// Text that reads as a number counts as true when nonzero, so "-2" is true and "0,0" is false. The
// words TRUE and FALSE match in any case. Other words and prefixes such as "tru" fail.
TEST(StrToBool, NumbersAndWords) {
  const struct {
    const char *text;
    bool ok;
    bool value;
  } cases[] = {
      {"0", true, false},    {"1", true, true},    {"-2", true, true},
      {"0,0", true, false},  {"TRUE", true, true}, {"false", true, false},
      {"ano", false, false}, {"", false, false},   {"tru", false, false},
  };
  for (const auto &c : cases) {
    // Seeding the opposite of the expected result makes a success that leaves the output untouched
    // fail the check.
    bool value = !c.value;
    EXPECT_EQ(TryStrToBool(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  try {
    StrToBool("ano");
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_STREQ(e.what(), "'ano' is not a valid boolean value");
  }
}

} // namespace
} // namespace rtl
