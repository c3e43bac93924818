// A file, or a folder, in the temporary folder that the test removes when it ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport {

// The whole content of a file; empty when it cannot be read.
inline std::string ReadTextFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TempFile {
public:
  explicit TempFile(const std::string &bytes, const std::string &name = "file")
      : path_(std::filesystem::temp_directory_path() / ("ravk_" + std::to_string(::getpid()) + "_" +
                                                        std::to_string(counter_++) + "_" + name)) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  const std::filesystem::path &path() const { return path_; }

private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// An empty folder; it goes with everything in it.
class TempFolder {
public:
  TempFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("ravk_" + std::to_string(::getpid()) + "_folder" + std::to_string(counter_++))) {
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  const std::filesystem::path &path() const { return path_; }

private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

} // namespace testsupport
