#include "platform/log/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

namespace si {

namespace {

std::mutex Guard;
std::shared_ptr<spdlog::logger> Logger;

void Write(spdlog::level::level_enum level, std::string_view text) {
  const std::lock_guard lock(Guard);
  if (Logger)
    Logger->log(level, "{}", text);
}

} // namespace

void Enable(const std::filesystem::path &file) {
  constexpr size_t MaxSize = 5 * 1024 * 1024;
  constexpr size_t MaxFiles = 3;
  auto logger = std::make_shared<spdlog::logger>(
      "ravk",
      std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), MaxSize, MaxFiles));
  logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
  logger->flush_on(spdlog::level::info);
  const std::lock_guard lock(Guard);
  Logger = std::move(logger);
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
