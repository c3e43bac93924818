// Messages for whoever runs the server: each reaches the standard error stream as one whole line,
// whatever other threads tell at the same time.
#include "platform/rtl/dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace rtl {
namespace {

// The standard error stream led into a pipe for the object's life; Told() gives what came.
class TCapturedStderr {
public:
  TCapturedStderr() {
    int ends[2];
    if (::pipe(ends) != 0)
      return;
    read_ = ends[0];
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    reader_ = std::thread([this] {
      char buffer[1 << 16];
      for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;)
        told_.append(buffer, static_cast<size_t>(n));
    });
  }
  ~TCapturedStderr() { Told(); }
  TCapturedStderr(const TCapturedStderr &) = delete;
  TCapturedStderr &operator=(const TCapturedStderr &) = delete;

  // Puts the stream back and gives all that was written to it meanwhile.
  const std::string &Told() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO); // the pipe's last writing end goes: the reader sees its end
      ::close(saved_);
      saved_ = -1;
      reader_.join();
      ::close(read_);
    }
    return told_;
  }

private:
  int read_ = -1, saved_ = -1;
  std::thread reader_;
  std::string told_;
};

// Eight threads tell 50 lines each at once, every line longer than a pipe takes in one piece and
// full of two-byte characters. Lines written in parts came broken, even inside a character.
TEST(ShowMessage, LinesToldByManyThreadsAtOnceComeWhole) {
  const auto line = [](int thread, int i) {
    std::string text = "vlákno " + std::to_string(thread) + " řádek " + std::to_string(i) + ":";
    for (int word = 0; word < 400; ++word)
      text += " žluťoučký kůň";
    return text;
  };
  TCapturedStderr captured;
  {
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 8; ++thread)
      threads.emplace_back([&, thread] {
        for (int i = 0; i < 50; ++i)
          ShowMessage(line(thread, i));
      });
  }
  std::map<std::string, int> expected;
  for (int thread = 0; thread < 8; ++thread)
    for (int i = 0; i < 50; ++i)
      expected[line(thread, i)] = 1;
  std::map<std::string, int> came;
  std::istringstream told(captured.Told());
  for (std::string text; std::getline(told, text);)
    ++came[text];
  EXPECT_EQ(came.size(), expected.size());
  EXPECT_TRUE(came == expected) << "a line came broken, joined or twice";
}

} // namespace
} // namespace rtl
