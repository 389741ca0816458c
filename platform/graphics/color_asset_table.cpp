/*
 * Turns JSON text into a map of named light and dark colours and looks names up in it. Loading
 * reads the file and hands its text to the parser, which decodes both variants of each asset; a
 * decoding error becomes an error string on the way out, and loading puts the file name before it.
 * The app's own table is built that way on first use, and there an error stops the program.
 */
#include "platform/graphics/color_asset_table.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/resources.hpp"

namespace platform {
namespace {

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Throws on a bad colour, naming the asset and the variant; parse catches it, so one bad entry
// rejects the whole table.
Color variant(const json::Json& asset, std::string_view name, std::string_view which) {
  const std::string text = json::getString(asset, which);
  const std::optional<Color> color = colorFromHex(text);
  if (!color) {
    throw json::DecodeError("colour \"" + std::string(name) + "\": " + std::string(which) +
                            " is \"" + text + "\", not #RRGGBB or #RRGGBBAA");
  }
  return *color;
}

}  // namespace

std::optional<Color> colorFromHex(std::string_view hex) {
  if (hex.size() != 7 && hex.size() != 9) return std::nullopt;
  if (hex.front() != '#') return std::nullopt;
  // Alpha starts at 1 and keeps that value for the six-digit form, whose loop fills only three
  // components.
  double components[4] = {0, 0, 0, 1};
  // The accepted sizes are odd, so hex[i + 1] stays inside the text. For "#8E8E93" the first pair
  // gives 8 * 16 + 14 = 142, a red of about 0.557.
  for (std::size_t i = 1, component = 0; i < hex.size(); i += 2, ++component) {
    const std::optional<int> high = hexDigit(hex[i]);
    const std::optional<int> low = hexDigit(hex[i + 1]);
    if (!high || !low) return std::nullopt;
    components[component] = (*high * 16 + *low) / 255.0;
  }
  return Color{components[0], components[1], components[2], components[3]};
}

ColorAssetTable::ColorAssetTable(std::map<std::string, DynamicColor, std::less<>> colors)
    : colors_(std::move(colors)) {}

Result<ColorAssetTable, std::string> ColorAssetTable::parse(std::string_view text) {
  try {
    std::map<std::string, DynamicColor, std::less<>> colors;
    const json::Json document = json::parse(text);
    for (const auto& [name, asset] : json::getObject(document)) {
      colors.emplace(name,
                     DynamicColor{variant(asset, name, "light"), variant(asset, name, "dark")});
    }
    return ColorAssetTable(std::move(colors));
  } catch (const json::DecodeError& decodeError) {
    return std::string(decodeError.what());
  }
}

Result<ColorAssetTable, std::string> ColorAssetTable::load(const std::filesystem::path& file) {
  const std::optional<std::string> bytes = files::read(file);
  if (!bytes) return "cannot read " + file.string();
  Result<ColorAssetTable, std::string> table = parse(*bytes);
  if (!table) return file.string() + ": " + table.error();
  return table;
}

const ColorAssetTable& ColorAssetTable::main() {
  static const ColorAssetTable table = [] {
    Result<ColorAssetTable, std::string> loaded = load(resourcesDirectory() / "colors.json");
    if (!loaded) fatalError("The colour assets are missing or malformed: " + loaded.error());
    return std::move(loaded).value();
  }();
  return table;
}

// Gives null for an unknown name. The pointer leads into this table's map, so it must not outlive
// the table.
const DynamicColor* ColorAssetTable::find(std::string_view name) const {
  const auto found = colors_.find(name);
  return found != colors_.end() ? &found->second : nullptr;
}

const DynamicColor& ColorAssetTable::require(std::string_view name) const {
  const DynamicColor* color = find(name);
  if (color == nullptr) fatalError("Missing colour asset \"" + std::string(name) + "\"");
  return *color;
}

}  // namespace platform
