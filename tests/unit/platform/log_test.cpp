#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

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

// A log file that cannot be opened: the reason is told, with the file, and the log stays off.
TEST(DiagnosticLog, AFileThatCannotBeOpenedIsRefusedWithItsReason) {
  testsupport::TempFolder temp;
  const std::filesystem::path &folder = temp.path();
  std::ofstream(folder / "plain") << "not a folder";
  struct Case {
    const char *name;
    std::filesystem::path file;
    const char *reason;
  };
  const Case cases[] = {
      {"a folder that is a regular file", folder / "plain" / "ravk.log", "Not a directory"},
      {"a folder that does not exist", folder / "gone" / "ravk.log", "No such file or directory"},
      {"a file that is a folder", folder, "Is a directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Enable(c.file);
      ADD_FAILURE() << "enabled";
    } catch (const std::runtime_error &e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot write the diagnostic log " + c.file.string() + ": " + c.reason);
    }
    EXPECT_FALSE(Enabled());
    LogMessage("nowhere"); // nothing to write to, and no failure
  }
}

// A disk that fills up after the start: every write fails, the first one turns the log off and
// tells why once; the callers never notice.
TEST(DiagnosticLog, AWriteThatFailsLaterTurnsTheLogOffAndSaysSoOnce) {
  Enable("/dev/full");
  ASSERT_TRUE(Enabled());
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW({
    LogMessage("first");
    LogError("second");
    LogWarning("third");
  });
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Enabled());
  EXPECT_EQ(told, "Cannot write the diagnostic log /dev/full: Failed flush to file /dev/full: No "
                  "space left on device. The server goes on without the log.\n");
}

} // namespace
} // namespace si
