// What the database layer tells from a database name and a failed open, without a database:
// whether the name goes through a server, and when the lock folder is to blame.
#include "platform/db/database.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace db {
namespace {

// Each name as Firebird 3 on Linux was seen to take it: a network error or a file's.
TEST(ThroughServer, FollowsFirebirdsRule) {
  const struct {
    const char *name;
    bool server;
  } cases[] = {
      {"127.0.0.1:/srv/vk.fdb", true},
      {"127.0.0.1/3051:/srv/vk.fdb", true},
      {"127.0.0.1:c:\\program files\\Mirest\\Mirest.gdb", true},
      {"[::1]:/srv/vk.fdb", true},
      {"[ab]x:y", true}, // the host is "[ab]x"
      {"inet://127.0.0.1/srv/vk.fdb", true},
      {"a:b.fdb", true},
      {"/srv/a:b/vk.fdb", true},
      {"a::", true},
      {"/srv/vk.fdb", false},
      {"vk.fdb", false},
      {"", false},
      {":vk.fdb", false},
      {":a:b", false}, // only the first colon counts
      {"ab:", false},
      {"[::1]", false},
      {"[::1]:", false},
      {"[a:b", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ThroughServer(c.name), c.server) << c.name;
}

// The lock folder is this test program's own (FIREBIRD_LOCK, set before main). A refused file in
// it, as a fb_init that a run as root left, gets the advice of the refused folder, however the
// engine wrote the file's path; a file elsewhere, or a failure other than a refusal, gets none.
TEST(LockFolderAdvice, ForTheFolderAndTheFilesInIt) {
  const std::string folder = std::getenv("FIREBIRD_LOCK");
  const std::string advice = LockFolderAdvice(EIBInterBaseError(
      "operating system directive access failed\nPermission denied\n" + folder + "/", -902,
      {SystemRequestError, FileTooShortError}, EACCES));
  ASSERT_TRUE(advice.starts_with("The embedded Firebird engine may not use its lock folder " +
                                 folder + ", which belongs to "))
      << advice;
  const struct {
    std::string file;
    int systemError;
    std::string advice;
  } cases[] = {
      {folder + "/fb_init", EACCES, advice},
      {folder + "//fb_init", EACCES, advice},
      {std::filesystem::relative(folder + "/fb_init").string(), EACCES, advice},
      {folder + "/fb_init", ENOENT, ""},
      {folder + "-other/fb_init", EACCES, ""},
      {(std::filesystem::path(folder).parent_path() / "vk.fdb").string(), EACCES, ""},
  };
  for (const auto &c : cases) {
    const EIBInterBaseError refused("I/O error during \"open\" operation for file \"" + c.file +
                                        "\"",
                                    -902, {FileIoError, 335544734}, c.systemError, c.file);
    EXPECT_EQ(LockFolderAdvice(refused), c.advice) << c.file << " " << c.systemError;
  }
}

} // namespace
} // namespace db
