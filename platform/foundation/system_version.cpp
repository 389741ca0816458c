/*
 * Turns a short text into a major and minor pair and picks the version in force. parse() is strict
 * and reports failure as nullopt, which current() replaces with the default.
 */
#include "platform/foundation/system_version.hpp"

#include <charconv>
#include <cstdlib>

namespace platform {
namespace {

std::optional<int> number(std::string_view text) {
  int value = 0;
  // Four characters keep the value within 9999, so it cannot overflow an int.
  if (text.empty() || text.size() > 4) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first non-digit and accepts a minus, so "16a" and "-0" need
  // these checks.
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-') {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<SystemVersion> SystemVersion::parse(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::optional<int> major = number(text.substr(0, dot));
  if (!major) return std::nullopt;
  if (dot == std::string_view::npos) return SystemVersion{*major, 0};
  // "16.4.1" leaves "4.1" here and "16." leaves nothing; number() rejects both.
  const std::optional<int> minor = number(text.substr(dot + 1));
  if (!minor) return std::nullopt;
  return SystemVersion{*major, *minor};
}

SystemVersion SystemVersion::current(const std::function<const char*(const char*)>& lookup) {
  const char* text = lookup("KORVANE_SYSTEM_VERSION");
  if (text == nullptr) return defaultVersion();
  return parse(text).value_or(defaultVersion());
}

SystemVersion SystemVersion::current() {
  return current([](const char* name) { return std::getenv(name); });
}

}  // namespace platform
