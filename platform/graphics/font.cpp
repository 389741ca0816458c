#include "platform/graphics/font.hpp"

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/pango_support.hpp"

namespace platform {

struct Font::Shared {
  detail::FontDescriptionHandle description;
  double ascender = 0;    // points
  double descender = 0;   // points, negative
  double lineHeight = 0;  // points
};

namespace {

PangoStretch pangoStretch(FontStretch stretch) {
  return static_cast<PangoStretch>(static_cast<int>(stretch));  // same order as PangoStretch
}

}  // namespace

Font::Font(std::string name, FontFace face, double pointSize)
    : name_(std::move(name)), face_(std::move(face)), pointSize_(pointSize) {
  auto shared = std::make_shared<Shared>();
  shared->description.reset(pango_font_description_new());
  PangoFontDescription* d = shared->description.get();
  pango_font_description_set_family(d, face_.family.c_str());
  pango_font_description_set_weight(d, static_cast<PangoWeight>(face_.weight));
  pango_font_description_set_stretch(d, pangoStretch(face_.stretch));
  pango_font_description_set_style(d, face_.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d, pointSize_ * PANGO_SCALE);

  PangoFontMetrics* metrics =
      pango_context_get_metrics(detail::threadPangoContext(), d, pango_language_from_string("en"));
  shared->ascender = detail::fromPango(pango_font_metrics_get_ascent(metrics));
  shared->descender = -detail::fromPango(pango_font_metrics_get_descent(metrics));
  shared->lineHeight = detail::fromPango(pango_font_metrics_get_height(metrics));
  if (shared->lineHeight <= 0) shared->lineHeight = shared->ascender - shared->descender;
  pango_font_metrics_unref(metrics);
  shared_ = std::move(shared);
}

Font Font::fallback(double pointSize) {
  return Font("Helvetica", FontFace{"Liberation Sans", 400}, pointSize);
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
const PangoFontDescription* Font::description() const {
  return shared_->description.get();
}

bool Font::operator==(const Font& other) const {
  return name_ == other.name_ && face_ == other.face_ && pointSize_ == other.pointSize_;
}

}  // namespace platform
