#pragma once

// FontCatalog: the app's font names mapped onto installed faces, read from resources/fonts.json:
//   { "SFProDisplay-Bold": { "family": "DejaVu Sans", "weight": 700, "stretch": "normal" }, ... }
// "weight" (100...900, default 400), "stretch" (default "normal") and "italic" (default false)
// are optional. The catalogue is immutable once loaded, so any thread may read it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/graphics/font.hpp"

namespace platform {

class FontCatalog {
 public:
  explicit FontCatalog(std::map<std::string, FontFace, std::less<>> faces);

  /// Loads fonts.json; a missing or malformed file is a packaging error and stops the program.
  static FontCatalog load(const std::filesystem::path& fontsJson);
  /// Parses the JSON text of a catalogue; why not when it is malformed.
  static Result<FontCatalog, std::string> parse(std::string_view json);

  /// The font `name` at `pointSize`; a name the catalogue does not know stops the program.
  Font font(std::string_view name, double pointSize) const;
  /// The font, or nothing for an unknown name (for callers that degrade to plain text).
  std::optional<Font> fontIfPresent(std::string_view name, double pointSize) const;

  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, FontFace, std::less<>> faces_;
};

}  // namespace platform
