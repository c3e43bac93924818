/*
 * Checks the Format function against expected strings: placeholders with width, precision,
 * argument index and `*`, the decimal separator taken from the settings, and the EConvertError
 * messages for arguments that do not fit. Also checks that Assert names the unit and line in its
 * message.
 */
#include "platform/rtl/format.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace rtl {
namespace {

// One formatting call and its expected result or message; `args` is a braced list that lives as
// long as the array holding it.
struct FormatCase {
  const char *format;
  std::initializer_list<FormatArg> args;
  const char *expected;
};

TEST(Format, Placeholders) {
  // By default the decimal separator is a comma, and halves round away from zero: 2.5 with "%.0f"
  // gives "3" and -2.25 with "%.1f" gives "-2,3". A negative value that rounds to zero loses its
  // sign, and "%x" of -1 shows 32 bits. In "%*d|%.*f", 4 is the width for 7 and 1 is the precision
  // for 2.25. Arguments beyond those used are ignored.
  const FormatCase cases[] = {
      {"%d ms", {42}, "42 ms"},
      {"%D", {-7}, "-7"},
      {"%2.2d:%2.2d", {6, 5}, "06:05"},
      {"%2.2d", {123}, "123"},
      {"%.3d", {-5}, "-005"},
      {"%5d|%-5d|", {12, 12}, "   12|12   |"},
      {"%x", {255}, "FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%s %s %s", {"Novák", "Jan", "0042"}, "Novák Jan 0042"},
      {"[%6s][%-6s][%.2s]", {"žluť", "ab", "čáp"}, "[  žluť][ab    ][čá]"},
      {"%f", {1.5}, "1,50"},
      {"%2f", {12.0}, "12,00"},
      {"%.0f", {2.5}, "3"},
      {"%.2f", {0.125}, "0,13"},
      {"%.2f", {-0.001}, "0,00"},
      {"%.1f", {-2.25}, "-2,3"},
      {"%f", {60000.5}, "60000,50"},
      {"%g", {0.1875}, "0,1875"},
      {"%e", {1234.5}, "1,23450000000000E+003"},
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%*d|%.*f", {4, 7, 1, 2.25}, "   7|2,3"},
      {"100%%", {}, "100%"},
      {"%d", {1, 2}, "1"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(Format, DecimalSeparatorOfTheSettings) {
  // A copy of the settings with only the separator changed, passed as the third argument.
  TFormatSettings dot = FormatSettings();
  dot.DecimalSeparator = '.';
  EXPECT_EQ(Format("%f", {1234.5}, dot), "1234.50");
}

TEST(Format, ArgumentsThatDoNotFitRaise) {
  // An unknown letter and a trailing lone % give the same "incompatible" message as a wrong type.
  // An index past the arguments counts as a missing argument.
  const FormatCase cases[] = {
      {"%d", {}, "No argument for format '%d'"},
      {"%s %s", {"a"}, "No argument for format '%s %s'"},
      {"%d", {"text"}, "Format '%d' invalid or incompatible with argument"},
      {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
      {"%f", {3}, "Format '%f' invalid or incompatible with argument"},
      {"%s", {3}, "Format '%s' invalid or incompatible with argument"},
      {"%q", {3}, "Format '%q' invalid or incompatible with argument"},
      {"50%", {3}, "Format '50%' invalid or incompatible with argument"},
      {"%5:d", {1}, "No argument for format '%5:d'"},
  };
  for (const auto &c : cases) {
    try {
      Format(c.format, c.args);
      ADD_FAILURE() << c.format << " did not raise";
    } catch (const EConvertError &e) {
      EXPECT_STREQ(e.what(), c.expected);
    }
  }
}

TEST(Assert, NamesUnitAndLine) {
  EXPECT_NO_THROW(Assert(true, "never", "unit", 1));
  try {
    Assert(false, "Broken", "aUnit", 53);
    FAIL();
  } catch (const EAssertionFailed &e) {
    // The unit gets ".pas" appended.
    EXPECT_STREQ(e.what(), "Broken (aUnit.pas, line 53)");
  }
}

} // namespace
} // namespace rtl
