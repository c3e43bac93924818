#include "platform/log/log.h"

#include <gtest/gtest.h>

#include "platform/rtl/dialogs.h"
#include "support/tempfile.h"

namespace si {
namespace {

TEST(DiagnosticLog, WritesOnlyWhileEnabled) {
  testsupport::TempFile file("", "ravk.log");
  LogMessage("before");
  Enable(file.path());
  rtl::ShowMessage("Chybí tabulka TSONDY");
  LogError("Nelze se pripojit");
  Disable();
  LogMessage("after");
  const std::string text = testsupport::ReadTextFile(file.path().string());
  EXPECT_NE(text.find("info Chybí tabulka TSONDY"), std::string::npos) << text;
  EXPECT_NE(text.find("error Nelze se pripojit"), std::string::npos) << text;
  EXPECT_EQ(text.find("before"), std::string::npos);
  EXPECT_EQ(text.find("after"), std::string::npos);
}

} // namespace
} // namespace si
