#pragma once

// Font: a named font at a size, drawn with an installed face through Pango.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

enum class FontStretch {
  ultraCondensed,
  extraCondensed,
  condensed,
  semiCondensed,
  normal,
  semiExpanded,
  expanded,
  extraExpanded,
  ultraExpanded
};

/// An installed face to draw a named font with.
struct FontFace {
  std::string family;  // fontconfig family name, e.g. "DejaVu Sans"
  int weight = 400;    // 100 (thin) ... 400 (regular) ... 700 (bold) ... 900
  FontStretch stretch = FontStretch::normal;
  bool italic = false;

  bool operator==(const FontFace&) const = default;
};

/// A font: a name as the app knows it (a PostScript-style name such as "SFProDisplay-Bold"),
/// the face it is drawn with, and a size. A value with the cost of a shared pointer: every font
/// of one name, face and size shares one immutable record (the Pango description and the
/// metrics), made once per process, so text attributes copy and compare fonts cheaply.
class Font {
 public:
  Font(std::string_view name, const FontFace& face, double pointSize);
  /// The face used for text that names no font: Helvetica metrics (Liberation Sans), 12 points.
  static Font fallback(double pointSize = 12);

  const std::string& name() const;
  const FontFace& face() const;
  double pointSize() const;
  Font withSize(double pointSize) const { return Font(name(), face(), pointSize); }

  double ascender() const;    // points above the baseline (positive)
  double descender() const;   // points below the baseline (negative, as platforms report it)
  double lineHeight() const;  // points from one baseline to the next with no extra spacing

  /// Owned by the font; valid as long as any copy of it lives.
  const PangoFontDescription* description() const;

  bool operator==(const Font& other) const;
  /// Equal fonts hash alike (by name and size), worked out once per record.
  std::size_t hash() const;

  /// The name, face, size, Pango description and metrics, shared by every equal font.
  struct Shared;

 private:
  std::shared_ptr<const Shared> shared_;
};

}  // namespace platform
