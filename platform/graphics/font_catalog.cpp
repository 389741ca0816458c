/*
 * Turns the JSON text of a font catalogue into a sorted map from font name to installed face, and
 * builds fonts from that map on request. Data flows from load() through parse() to parseFace(),
 * which checks one entry. A problem travels back up as a message, each level adding where it
 * happened, until load() stops the program with it. Lookups share one path: font() calls
 * fontIfPresent() and differs only in treating an unknown name as fatal.
 */
#include "platform/graphics/font_catalog.hpp"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "platform/foundation/fatal_error.hpp"

namespace platform {

namespace {

constexpr std::array<std::pair<std::string_view, FontStretch>, 9> kStretchNames{{
    {"ultraCondensed", FontStretch::ultraCondensed},
    {"extraCondensed", FontStretch::extraCondensed},
    {"condensed", FontStretch::condensed},
    {"semiCondensed", FontStretch::semiCondensed},
    {"normal", FontStretch::normal},
    {"semiExpanded", FontStretch::semiExpanded},
    {"expanded", FontStretch::expanded},
    {"extraExpanded", FontStretch::extraExpanded},
    {"ultraExpanded", FontStretch::ultraExpanded},
}};

// Checks one entry and stops at its first problem. An optional key that is absent keeps the
// default from FontFace, but one that is present must have the right type, so an explicit null is
// an error.
Result<FontFace, std::string> parseFace(const nlohmann::json& entry) {
  auto fail = [](std::string message) { return Failure{std::move(message)}; };
  if (!entry.is_object()) return fail("an entry is not an object");
  FontFace face;
  auto family = entry.find("family");
  if (family == entry.end() || !family->is_string() || family->get<std::string>().empty()) {
    return fail("\"family\" must be a non-empty string");
  }
  face.family = family->get<std::string>();
  if (auto weight = entry.find("weight"); weight != entry.end()) {
    // The type test comes first, so 700.0, which is stored as a float, is rejected. The range test
    // makes the conversion to int below lossless.
    if (!weight->is_number_integer() || *weight < 100 || *weight > 1000) {
      return fail("\"weight\" must be an integer from 100 to 1000");
    }
    face.weight = weight->get<int>();
  }
  if (auto stretch = entry.find("stretch"); stretch != entry.end()) {
    bool known = false;
    // A value that is not a string matches nothing and so ends up as unknown. The comparison is
    // case-sensitive.
    for (const auto& [stretchName, value] : kStretchNames) {
      if (stretch->is_string() && stretch->get<std::string>() == stretchName) {
        face.stretch = value;
        known = true;
      }
    }
    if (!known) return fail("unknown \"stretch\"");
  }
  if (auto italic = entry.find("italic"); italic != entry.end()) {
    if (!italic->is_boolean()) return fail("\"italic\" must be true or false");
    face.italic = italic->get<bool>();
  }
  return face;
}

}  // namespace

FontCatalog::FontCatalog(std::map<std::string, FontFace, std::less<>> faces)
    : faces_(std::move(faces)) {}

Result<FontCatalog, std::string> FontCatalog::parse(std::string_view json) {
  // With exceptions off, a syntax error gives a discarded value, which the next line tests for.
  nlohmann::json root = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::string("not a JSON object");
  std::map<std::string, FontFace, std::less<>> faces;
  for (const auto& [name, entry] : root.items()) {
    Result<FontFace, std::string> face = parseFace(entry);
    // One bad entry rejects the whole catalogue. An empty object is accepted and gives a catalogue
    // with no names.
    if (!face) return "font \"" + name + "\": " + face.error();
    faces.emplace(name, std::move(face).value());
  }
  return FontCatalog(std::move(faces));
}

FontCatalog FontCatalog::load(const std::filesystem::path& fontsJson) {
  std::ifstream in(fontsJson);
  if (!in) fatalError("Cannot read the font catalogue " + fontsJson.string());
  std::stringstream text;
  text << in.rdbuf();
  Result<FontCatalog, std::string> catalog = parse(text.str());
  if (!catalog) {
    fatalError("Malformed font catalogue " + fontsJson.string() + ": " + catalog.error());
  }
  return std::move(catalog).value();
}

// The map's transparent comparison finds a string_view without building a string. The size is
// passed on unchecked.
std::optional<Font> FontCatalog::fontIfPresent(std::string_view name, double pointSize) const {
  auto found = faces_.find(name);
  if (found == faces_.end()) return std::nullopt;
  return Font(found->first, found->second, pointSize);
}

Font FontCatalog::font(std::string_view name, double pointSize) const {
  auto font = fontIfPresent(name, pointSize);
  if (!font) fatalError("Missing font \"" + std::string(name) + "\" in the font catalogue");
  return std::move(*font);
}

bool FontCatalog::contains(std::string_view name) const {
  return faces_.contains(name);
}

// Names come out in the map's ascending order, not in the order of the JSON file.
std::vector<std::string> FontCatalog::names() const {
  std::vector<std::string> out;
  for (const auto& entry : faces_) out.push_back(entry.first);
  return out;
}

}  // namespace platform
