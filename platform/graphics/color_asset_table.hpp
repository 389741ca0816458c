#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"
#include "platform/graphics/color.hpp"

namespace platform {

/// Colour assets by name, each with a light and a dark value, read from a JSON object:
///   { "kv_gray": { "light": "#8E8E93", "dark": "#98989D" }, ... }
/// Colours are "#RRGGBB" or "#RRGGBBAA" (hex, alpha last). Immutable once made, so it may be read
/// from any thread (the preview renderer reads gradients off the main thread).
class ColorAssetTable {
 public:
  ColorAssetTable() = default;
  explicit ColorAssetTable(std::map<std::string, DynamicColor, std::less<>> colors);

  /// The table, or why the text is not such an object (naming the asset and the fault: a bad
  /// colour, a missing variant).
  static Result<ColorAssetTable, std::string> parse(std::string_view json);
  /// The same of a file, the error naming the file.
  static Result<ColorAssetTable, std::string> load(const std::filesystem::path& file);

  /// The app's table, read once (thread-safe) from `resourcesDirectory()/colors.json`. A packaged
  /// resource: a missing or malformed file stops the program.
  static const ColorAssetTable& main();

  const DynamicColor* find(std::string_view name) const;
  /// The asset `name`; a missing asset is a packaging error and stops the program.
  const DynamicColor& require(std::string_view name) const;
  std::size_t size() const { return colors_.size(); }

 private:
  std::map<std::string, DynamicColor, std::less<>> colors_;
};

/// "#RRGGBB" or "#RRGGBBAA" -> colour; nothing for anything else.
std::optional<Color> colorFromHex(std::string_view hex);

}  // namespace platform
