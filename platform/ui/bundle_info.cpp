#include "platform/ui/bundle_info.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/resources.hpp"

namespace platform {

std::optional<BundleInfo> BundleInfo::parse(std::string_view text, std::string* error) {
  try {
    const json::Json value = json::parse(text);
    return BundleInfo(json::getObject(value));
  } catch (const json::DecodeError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::optional<BundleInfo> BundleInfo::load(const std::filesystem::path& file, std::string* error) {
  constexpr std::uint64_t kMaxBytes = 1 << 20;  // a handful of keys
  const auto text = files::read(file, kMaxBytes);
  if (!text) {
    if (error) *error = "cannot read " + file.string();
    return std::nullopt;
  }
  return parse(*text, error);
}

const BundleInfo& BundleInfo::main() {
  static const BundleInfo info = [] {
    const auto file = resourcePath("bundle_info.json");
    std::string error;
    auto loaded = load(file, &error);
    if (!loaded) fatalError("The bundle's information is unusable: " + error);
    return *std::move(loaded);
  }();
  return info;
}

const json::Json* BundleInfo::entry(std::string_view key) const {
  auto it = entries_.find(std::string(key));
  return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::string> BundleInfo::string(std::string_view key) const {
  const json::Json* value = entry(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace platform
