#include "platform/graphics/font.hpp"

#include <hb.h>

#include <functional>
#include <mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/pango_support.hpp"

namespace platform {

struct Font::Shared {
  std::string name;
  FontFace face;
  double pointSize = 0;  // points
  detail::FontDescriptionHandle description;
  double ascender = 0;    // points
  double descender = 0;   // points, negative
  double lineHeight = 0;  // points
  std::size_t hash = 0;
};

namespace {

// Name and size tell the app's fonts apart; the face follows from the name.
std::size_t fontHash(std::string_view name, double pointSize) {
  return std::hash<std::string_view>()(name) * 31 + std::hash<double>()(pointSize);
}

PangoStretch pangoStretch(FontStretch stretch) {
  return static_cast<PangoStretch>(static_cast<int>(stretch));  // same order as PangoStretch
}

struct FontFaceMetrics {
  double ascender = 0;    // points
  double descender = 0;   // points, negative
  double lineHeight = 0;  // points
};

// The vertical metrics straight from the face Pango picks for `description`: what Pango's own
// metrics report for a Latin font, without the sample paragraph Pango lays out (and shapes) to
// guess average character widths, which made each new font cost more than a millisecond.
FontFaceMetrics faceMetrics(const PangoFontDescription* description) {
  detail::GObjectHandle<PangoFont> font(
      pango_context_load_font(detail::threadPangoContext(), description));
  hb_font_extents_t extents{};
  if (font) hb_font_get_h_extents(pango_font_get_hb_font(font.get()), &extents);
  FontFaceMetrics metrics;
  metrics.ascender = detail::fromPango(extents.ascender);
  metrics.descender = detail::fromPango(extents.descender);
  metrics.lineHeight = detail::fromPango(extents.ascender - extents.descender + extents.line_gap);
  if (metrics.lineHeight <= 0) metrics.lineHeight = metrics.ascender - metrics.descender;
  return metrics;
}

std::shared_ptr<const Font::Shared> makeShared(std::string_view name, const FontFace& face,
                                               double pointSize) {
  auto shared = std::make_shared<Font::Shared>();
  shared->name = name;
  shared->face = face;
  shared->pointSize = pointSize;
  shared->hash = fontHash(name, pointSize);
  shared->description.reset(pango_font_description_new());
  PangoFontDescription* d = shared->description.get();
  pango_font_description_set_family(d, face.family.c_str());
  pango_font_description_set_weight(d, static_cast<PangoWeight>(face.weight));
  pango_font_description_set_stretch(d, pangoStretch(face.stretch));
  pango_font_description_set_style(d, face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d, pointSize * PANGO_SCALE);

  const FontFaceMetrics metrics = faceMetrics(d);
  shared->ascender = metrics.ascender;
  shared->descender = metrics.descender;
  shared->lineHeight = metrics.lineHeight;
  return shared;
}

// Fonts by name, face and size, made once: asking Pango (and fontconfig behind it) for metrics
// costs far more than any text update that asks for a font, and a font made again from the
// catalogue on every update finds its record here without allocating. Immutable once made, so
// shared freely.
class SharedFontCache {
 public:
  std::shared_ptr<const Font::Shared> get(std::string_view name, const FontFace& face,
                                          double pointSize) {
    const KeyView key{name, face.family, face.weight, face.stretch, face.italic, pointSize};
    {
      std::lock_guard lock(mutex_);  // guards fonts_
      if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    }
    auto made = makeShared(name, face, pointSize);  // outside the lock: another thread may too
    std::lock_guard lock(mutex_);                   // guards fonts_
    // Sizes come from the app's styles, a few dozen; a caller that sweeps sizes only restarts
    // the cache instead of growing it without bound.
    if (fonts_.size() >= kCapacity) fonts_.clear();
    if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    const KeyView stored{made->name,   made->face.family, face.weight,
                         face.stretch, face.italic,       pointSize};
    return fonts_.emplace(stored, std::move(made)).first->second;
  }

 private:
  // Views into the record the entry holds (or, for a lookup, into the caller's arguments).
  using KeyView = std::tuple<std::string_view, std::string_view, int, FontStretch, bool, double>;
  // Hashed: a text update asks for its fonts again, and a hash finds them with one comparison
  // where an ordered map needed several.
  struct KeyHash {
    std::size_t operator()(const KeyView& key) const {
      return fontHash(std::get<0>(key), std::get<5>(key));
    }
  };
  static constexpr std::size_t kCapacity = 1024;
  std::mutex mutex_;
  std::unordered_map<KeyView, std::shared_ptr<const Font::Shared>, KeyHash>
      fonts_;  // guarded by mutex_
};

SharedFontCache& sharedFonts() {
  static SharedFontCache cache;
  return cache;
}

}  // namespace

Font::Font(std::string_view name, const FontFace& face, double pointSize)
    : shared_(sharedFonts().get(name, face, pointSize)) {}

Font Font::fallback(double pointSize) {
  return Font("Helvetica", FontFace{"Liberation Sans", 400}, pointSize);
}

const std::string& Font::name() const {
  return shared_->name;
}
const FontFace& Font::face() const {
  return shared_->face;
}
double Font::pointSize() const {
  return shared_->pointSize;
}
double Font::ascender() const {
  return shared_->ascender;
}
double Font::descender() const {
  return shared_->descender;
}
double Font::lineHeight() const {
  return shared_->lineHeight;
}
std::size_t Font::hash() const {
  return shared_->hash;
}
const PangoFontDescription* Font::description() const {
  return shared_->description.get();
}

bool Font::operator==(const Font& other) const {
  // Equal fonts share one record unless the cache restarted between their making.
  if (shared_ == other.shared_) return true;
  // The size first: a text's value and unit fonts differ in size only.
  return pointSize() == other.pointSize() && name() == other.name() && face() == other.face();
}

}  // namespace platform
