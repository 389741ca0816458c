/*
 * Turns a JSON object file into a read-only key lookup. main() calls load(), which reads the file
 * and hands its text to parse(); both return a failure as text, and main() turns one into a
 * program stop.
 */
#include "platform/ui/bundle_info.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/resources.hpp"

namespace platform {

Result<BundleInfo, std::string> BundleInfo::parse(std::string_view text) {
  try {
    const json::Json value = json::parse(text);
    // Stays inside the try, so a DecodeError raised here becomes the error text as well.
    return BundleInfo(json::getObject(value));
  } catch (const json::DecodeError& e) {
    return std::string(e.what());
  }
}

Result<BundleInfo, std::string> BundleInfo::load(const std::filesystem::path& file) {
  // 1 << 20 is 1,048,576 bytes.
  constexpr std::uint64_t kMaxBytes = 1 << 20;  // a handful of keys
  const auto text = files::read(file, kMaxBytes);
  if (!text) return "cannot read " + file.string();
  return parse(*text);
}

const BundleInfo& BundleInfo::main() {
  static const BundleInfo info = [] {
    Result<BundleInfo, std::string> loaded = load(resourcePath("bundle_info.json"));
    if (!loaded) fatalError("The bundle's information is unusable: " + loaded.error());
    return std::move(loaded).value();
  }();
  return info;
}

const json::Json* BundleInfo::entry(std::string_view key) const {
  auto it = entries_.find(std::string(key));
  return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::string> BundleInfo::string(std::string_view key) const {
  const json::Json* value = entry(key);
  // A JSON number such as 7 gives nothing here, not the text "7"; entry() still finds it.
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace platform
