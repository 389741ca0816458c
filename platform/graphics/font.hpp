#pragma once

#include <memory>
#include <string>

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
/// the face it is drawn with, and a size. A value; fonts of one face and size share the Pango
/// description and the metrics, which are computed once per process for each face and size.
class Font {
 public:
  Font(std::string name, FontFace face, double pointSize);
  /// The face used for text that names no font: Helvetica metrics (Liberation Sans), 12 points.
  static Font fallback(double pointSize = 12);

  const std::string& name() const { return name_; }
  const FontFace& face() const { return face_; }
  double pointSize() const { return pointSize_; }
  Font withSize(double pointSize) const { return Font(name_, face_, pointSize); }

  double ascender() const;    // points above the baseline (positive)
  double descender() const;   // points below the baseline (negative, as platforms report it)
  double lineHeight() const;  // points from one baseline to the next with no extra spacing

  /// Owned by the font; valid as long as any copy of it lives.
  const PangoFontDescription* description() const;

  bool operator==(const Font& other) const;

  /// The Pango description and metrics, shared by every font of the same face and size.
  struct Shared;

 private:
  std::string name_;
  FontFace face_;
  double pointSize_;  // points
  std::shared_ptr<const Shared> shared_;
};

}  // namespace platform
