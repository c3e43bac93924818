#include "platform/log/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace si {

namespace {

std::mutex Guard;
std::shared_ptr<spdlog::logger> Logger;
std::filesystem::path File;
// What went wrong in the write under way, as the logger's error handler reports it.
std::string Failure;

std::runtime_error CannotWrite(const std::filesystem::path &file, const std::string &reason) {
  return std::runtime_error("Cannot write the diagnostic log " + file.string() + ": " + reason);
}

void Write(spdlog::level::level_enum level, std::string_view text) {
  const std::lock_guard lock(Guard);
  if (!Logger)
    return;
  Logger->log(level, "{}", text);
  if (Failure.empty())
    return;
  // A full disk or a folder gone: the log goes off rather than failing every message after it
  // (the file library cannot be trusted with a file it failed to reopen).
  std::cerr << CannotWrite(File, Failure).what() << ". The server goes on without the log."
            << std::endl;
  Failure.clear();
  Logger.reset();
}

} // namespace

void Enable(const std::filesystem::path &file) {
  constexpr size_t MaxSize = 5 * 1024 * 1024;
  constexpr size_t MaxFiles = 3;
  // The reason in the operator's terms, before the library says it its own way.
  if (std::FILE *probe = std::fopen(file.c_str(), "ab"))
    std::fclose(probe);
  else
    throw CannotWrite(file, std::strerror(errno));
  std::shared_ptr<spdlog::logger> logger;
  try {
    logger = std::make_shared<spdlog::logger>(
        "ravk",
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), MaxSize, MaxFiles));
  } catch (const spdlog::spdlog_ex &e) {
    throw CannotWrite(file, e.what());
  }
  logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
  logger->flush_on(spdlog::level::info);
  // Called inside Write, under the guard.
  logger->set_error_handler([](const std::string &message) { Failure = message; });
  const std::lock_guard lock(Guard);
  Logger = std::move(logger);
  File = file;
  Failure.clear();
}

void Disable() {
  const std::lock_guard lock(Guard);
  Logger.reset();
}

bool Enabled() {
  const std::lock_guard lock(Guard);
  return Logger != nullptr;
}

void LogMessage(std::string_view text) { Write(spdlog::level::info, text); }

void LogWarning(std::string_view text) { Write(spdlog::level::warn, text); }

void LogError(std::string_view text) { Write(spdlog::level::err, text); }

} // namespace si
