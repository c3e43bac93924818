#include "core/joMsgs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "support/tempfile.h"

namespace core {
namespace {

// A message file of `count` lines "Msg<i>=text <i>".
std::string MessageFile(int count) {
  std::ostringstream text;
  for (int i = 0; i < count; ++i)
    text << "Msg" << i << "=text " << i << "\r\n";
  return text.str();
}

TEST(LoadSetupMessage, TakesTheTextAfterTheFirstEqualsSign) {
  std::string file = "A= padded text \t\r\nB=x=y\r\nno equals sign\r\n=\r\n";
  file += MessageFile(SetupMessageCount); // lines beyond the 44th are not read
  LoadSetupMessage(testsupport::TempFile(file).path());
  EXPECT_EQ(SetupMessages[0], "padded text");
  EXPECT_EQ(SetupMessages[1], "x=y");
  EXPECT_EQ(SetupMessages[2], "");
  EXPECT_EQ(SetupMessages[3], "");
  EXPECT_EQ(SetupMessages[4], "text 0");
  EXPECT_EQ(SetupMessages[43], "text 39");
}

TEST(LoadSetupMessage, ExactlyFortyFourLinesLoad) {
  LoadSetupMessage(testsupport::TempFile(MessageFile(44)).path());
  EXPECT_EQ(SetupMessages[43], "text 43");
}

TEST(LoadSetupMessage, AShortOrMissingFileRaisesAndKeepsTheTexts) {
  LoadSetupMessage(testsupport::TempFile(MessageFile(44)).path());
  try {
    LoadSetupMessage(testsupport::TempFile(MessageFile(43)).path());
    FAIL();
  } catch (const rtl::EStringListError &e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (43)");
  }
  EXPECT_THROW(LoadSetupMessage("/nonexistent/czech.isl"), rtl::EFOpenError);
  EXPECT_EQ(SetupMessages[0], "text 0");
}

// Every text that the system formats takes the arguments its users pass, in their order; the
// labels and plain messages have no placeholders at all.
TEST(CzechIsl, PlaceholdersFitTheirUsers) {
  LoadSetupMessage(RAVK_CZECH_ISL);
  const struct {
    int index;
    std::initializer_list<rtl::FormatArg> args;
  } uses[] = {
      {1, {13}},
      {12, {-0.5}},
      {13, {7}},
      {15, {42736, 42800}},
      {16, {42736}},
      {18, {-3}},
      {20, {42736, 42800}},
      {20,
       {42700, 42736, 42766}}, // the same text for a day and its period; the last day is left out
      {21, {7}},
      {22, {"Vchod", "Lékař"}},
      {25, {42736.3, 42747.5}},
      {30, {29999, "82:02:18"}},
      {33, {1234}},
      {39, {3, 12}},
      {40, {"po.02.2017"}},
      {42, {"11:30", "12:00"}},
      {43, {"chyba"}},
  };
  for (const auto &use : uses) {
    const std::string &text = SetupMessages[use.index];
    EXPECT_NO_THROW(rtl::Format(text, use.args)) << use.index;
    const auto placeholders = std::count(text.begin(), text.end(), '%');
    EXPECT_EQ(placeholders, std::min<size_t>(use.args.size(), 2)) << use.index << ": " << text;
  }
  for (int plain : {3, 5, 6, 7, 8, 9, 10, 23, 24, 26, 27, 28, 29, 34, 35, 36, 41}) {
    EXPECT_NO_THROW(rtl::Format(SetupMessages[plain], {})) << plain;
    EXPECT_EQ(SetupMessages[plain].find('%'), std::string::npos) << plain;
  }
  for (const auto &text : SetupMessages)
    EXPECT_FALSE(text.empty());
}

} // namespace
} // namespace core
