/*
 * Draws the share sheet's symbols as vector paths, so they scale with the box they are given. The
 * activity glyphs are built from points at fractions of the box, and one caller strokes whichever
 * path matches the activity type. The document icon is worked out separately from the box's
 * height, then filled, outlined and labelled. Nothing is kept between calls, and colours come from
 * the caller already resolved.
 */
#include "platform/ui/share_sheet_glyphs.hpp"

#include <algorithm>
#include <string>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"
#include "platform/ui/activity_view_controller.hpp"

namespace platform {

namespace {

// Fixed in points: a larger box gives a larger symbol but not a heavier line.
constexpr double kGlyphLine = 1.6;  // points

/// A point of `box` by fractions of its width and height.
Point at(const Rect& box, double fx, double fy) {
  return {box.minX() + fx * box.width(), box.minY() + fy * box.height()};
}

// The sub-rectangle starting at (fx, fy) and fw by fh in size, again as fractions. For a box 100
// wide, fx 0.08 and fw 0.84 span 8 to 92, leaving equal margins.
Rect part(const Rect& box, double fx, double fy, double fw, double fh) {
  return Rect::make(box.minX() + fx * box.width(), box.minY() + fy * box.height(), fw * box.width(),
                    fh * box.height());
}

Path folder(const Rect& b) {
  Path p;
  p.moveTo(at(b, 0.08, 0.25));
  p.lineTo(at(b, 0.38, 0.25));
  p.lineTo(at(b, 0.46, 0.35));
  p.lineTo(at(b, 0.92, 0.35));
  p.lineTo(at(b, 0.92, 0.82));
  p.lineTo(at(b, 0.08, 0.82));
  p.close();
  return p;
}

// Three separate strokes in one path: the tray, left open at the top, then the shaft, then the
// head. The head's middle point repeats the shaft's end (0.5, 0.66), so the two must move
// together.
Path trayWithArrow(const Rect& b) {
  Path p;
  p.moveTo(at(b, 0.12, 0.55));
  p.lineTo(at(b, 0.12, 0.85));
  p.lineTo(at(b, 0.88, 0.85));
  p.lineTo(at(b, 0.88, 0.55));
  p.moveTo(at(b, 0.5, 0.12));
  p.lineTo(at(b, 0.5, 0.66));
  p.moveTo(at(b, 0.32, 0.48));
  p.lineTo(at(b, 0.5, 0.66));
  p.lineTo(at(b, 0.68, 0.48));
  return p;
}

Path envelope(const Rect& b) {
  Path p = Path::roundedRect(part(b, 0.08, 0.22, 0.84, 0.56), 0.06 * b.width());
  p.moveTo(at(b, 0.1, 0.26));
  p.lineTo(at(b, 0.5, 0.56));
  p.lineTo(at(b, 0.9, 0.26));
  return p;
}

Path speechBubble(const Rect& b) {
  Path p = Path::roundedRect(part(b, 0.08, 0.16, 0.84, 0.56), 0.22 * b.width());
  p.moveTo(at(b, 0.3, 0.7));
  p.lineTo(at(b, 0.2, 0.88));
  p.lineTo(at(b, 0.46, 0.72));
  return p;
}

// The front sheet is a whole rectangle from (0.3, 0.3) to (0.86, 0.9). The back one is only an
// open line that stops short of it on both ends, because these are strokes without fill and a full
// outline would show through.
Path twoSheets(const Rect& b) {
  Path p = Path::roundedRect(part(b, 0.3, 0.3, 0.56, 0.6), 0.08 * b.width());
  p.moveTo(at(b, 0.2, 0.72));
  p.lineTo(at(b, 0.14, 0.72));
  p.lineTo(at(b, 0.14, 0.1));
  p.lineTo(at(b, 0.66, 0.1));
  p.lineTo(at(b, 0.66, 0.2));
  return p;
}

}  // namespace

void drawActivityGlyph(GraphicsContext& context, std::string_view activityType, const Rect& box,
                       Color color) {
  StrokeStyle line;
  line.lineWidth = kGlyphLine;
  line.lineCap = LineCap::round;
  line.lineJoin = LineJoin::round;
  if (activityType == ActivityType::saveToFiles) {
    context.stroke(folder(box), color, line);
  } else if (activityType == ActivityType::saveToCameraRoll) {
    context.stroke(trayWithArrow(box), color, line);
  } else if (activityType == ActivityType::mail) {
    context.stroke(envelope(box), color, line);
  } else if (activityType == ActivityType::message) {
    context.stroke(speechBubble(box), color, line);
  } else if (activityType == ActivityType::copyToPasteboard) {
    context.stroke(twoSheets(box), color, line);
  } else {
    // For a box 26 wide each dot is 3.64 across, centred at 5.2, 13 and 20.8.
    const double dot = box.width() * 0.14;
    for (const double fx : {0.2, 0.5, 0.8}) {
      const Point c = at(box, fx, 0.5);
      context.fill(Path::ellipse(Rect::make(c.x - dot / 2, c.y - dot / 2, dot, dot)), color);
    }
  }
}

void drawDocumentIcon(GraphicsContext& context, const Rect& box, std::string_view extension,
                      Color paper, Color ink) {
  // A page of A-series proportions, centred in the box.
  const double height = box.height();
  // The height leads and the width follows, unless the box is too narrow. A box of 40 by 48 gives
  // a page 36.9 wide, with about 1.5 left free on either side.
  const double width = std::min(box.width(), height / 1.3);
  const Rect page = Rect::make(box.midX() - width / 2, box.minY(), width, height);
  const double fold = width * 0.3;
  Path outline;
  outline.moveTo({page.minX(), page.minY()});
  outline.lineTo({page.maxX() - fold, page.minY()});
  outline.lineTo({page.maxX(), page.minY() + fold});
  outline.lineTo({page.maxX(), page.maxY()});
  outline.lineTo({page.minX(), page.maxY()});
  outline.close();
  context.fill(outline, paper);
  StrokeStyle line;
  line.lineWidth = 1;
  line.lineJoin = LineJoin::round;
  context.stroke(outline, ink.withAlpha(ink.alpha * 0.5), line);
  Path corner;
  corner.moveTo({page.maxX() - fold, page.minY()});
  corner.lineTo({page.maxX() - fold, page.minY() + fold});
  corner.lineTo({page.maxX(), page.minY() + fold});
  context.stroke(corner, ink.withAlpha(ink.alpha * 0.5), line);
  if (extension.empty()) return;
  std::string label;
  // At most four bytes fit the page, so "numbers" becomes "NUMB". Only ASCII letters are raised,
  // independent of the locale; other bytes pass unchanged.
  for (const char c : extension.substr(0, 4)) {
    label += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  TextAttributes attributes;
  attributes.font = Font("Helvetica-Bold", FontFace{"Liberation Sans", 700}, width * 0.26);
  attributes.foregroundColor = Paint(ink);
  ParagraphStyle paragraph;
  paragraph.alignment = TextAlignment::center;
  attributes.paragraphStyle = paragraph;
  const double textHeight = width * 0.34;
  // The label's band ends 12% of the height above the page's foot and spans the page's width,
  // which is what centres the text.
  context.drawText(
      AttributedString(label, attributes),
      Rect::make(page.minX(), page.maxY() - textHeight - height * 0.12, page.width(), textHeight));
}

}  // namespace platform
