/*
 * Builds, lays out and paints the share sheet's card. make() creates the icon, labels, close
 * button and rows; the layout pass uses them without a null check, so a sheet made by the
 * constructor alone must not be laid out. Layout and drawing both start from card(), the bounds
 * less the arrow's side, and repeat the same head and row measures, so they have to change
 * together. A tap goes from a row or the close button through its action to the callback given to
 * make().
 */
#include "platform/ui/share_sheet_view.hpp"

#include <algorithm>
#include <utility>

#include "platform/graphics/font.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/popover_placement.hpp"
#include "platform/ui/share_sheet_glyphs.hpp"

namespace platform {

namespace {

// Points.
constexpr double kPadding = 16;
constexpr double kIconSide = 48;
// Shared by height(), layoutSubviews() and draw(); the rows start one kPadding below this band.
constexpr double kHeadHeight = 80;  // the head's band, its separator at the bottom
constexpr double kCloseSide = 30;
constexpr double kRowHeight = 50;
constexpr double kGlyphSide = 26;
constexpr double kCornerRadius = 13;
constexpr double kGroupRadius = 10;

// Each pair holds the light colour first and the dark one second; it is resolved against the
// view's traits at drawing time.
constexpr DynamicColor kSheetColor{Color{0.949, 0.949, 0.969, 1}, Color{0.110, 0.110, 0.118, 1}};
constexpr DynamicColor kGroupColor{Color{1, 1, 1, 1}, Color{0.173, 0.173, 0.180, 1}};
constexpr DynamicColor kPressedColor{Color{0.82, 0.82, 0.84, 1}, Color{0.23, 0.23, 0.24, 1}};
constexpr DynamicColor kTextColor{Color{0, 0, 0, 1}, Color{1, 1, 1, 1}};
constexpr DynamicColor kSecondaryColor{Color{0.42, 0.42, 0.44, 1}, Color{0.68, 0.68, 0.70, 1}};
constexpr DynamicColor kSeparatorColor{Color{0.235, 0.235, 0.263, 0.29},
                                       Color{0.329, 0.329, 0.345, 0.6}};
constexpr DynamicColor kCloseColor{Color{0.89, 0.89, 0.91, 1}, Color{0.23, 0.23, 0.24, 1}};

enum class SheetWeight { regular, bold };

Font sheetFont(double size, SheetWeight weight = SheetWeight::regular) {
  return weight == SheetWeight::bold
             ? Font("Helvetica-Bold", FontFace{"Liberation Sans", 700}, size)
             : Font::fallback(size);
}

/// The item at the head: the picture's thumbnail, a document icon or lines of text.
class ShareSheetItemIcon final : public View {
 public:
  explicit ShareSheetItemIcon(const ShareSheetHead& head) : head_(head) {}

  void draw(GraphicsContext& context, const Rect&) override {
    const TraitCollection traits = traitCollection();
    const Rect box = bounds();
    const Path rounded = Path::roundedRect(box, 8);
    switch (head_.kind) {
      case ShareSheetHead::Kind::image:
        // A side of zero would divide by zero in the scale below, so such a picture gets the plain
        // tile, as a missing one does.
        if (head_.thumbnail && head_.thumbnail->size().width > 0 &&
            head_.thumbnail->size().height > 0) {
          const Size s = head_.thumbnail->size();
          // The larger ratio makes the picture cover the box instead of fitting inside it. A 400
          // by 300 picture in a 48 by 48 box has ratios 0.12 and 0.16; at 0.16 it is shown 64 by
          // 48, and the clip cuts 8 points off each side.
          const double scale = std::max(box.width() / s.width, box.height() / s.height);
          const Size shown{s.width * scale, s.height * scale};
          // The clip must be set before the image is drawn, and the saved state undone afterwards
          // so that the clip does not reach later drawing.
          context.saveGState();
          context.clip(rounded);
          context.drawImage(*head_.thumbnail,
                            Rect::make(box.midX() - shown.width / 2, box.midY() - shown.height / 2,
                                       shown.width, shown.height));
          context.restoreGState();
          return;
        }
        context.fill(rounded, traits.resolve(kCloseColor));
        return;
      case ShareSheetHead::Kind::file:
        drawDocumentIcon(context, box.insetBy(4, 0), head_.fileExtension,
                         traits.resolve(kGroupColor), traits.resolve(kTextColor));
        return;
      case ShareSheetHead::Kind::text: {
        context.fill(rounded, traits.resolve(kGroupColor));
        StrokeStyle line;
        line.lineWidth = 2;
        line.lineCap = LineCap::round;
        Path lines;
        // Four bars at 0.3, 0.44, 0.58 and 0.72 of the height. The last one stops at 0.55 of the
        // width instead of 0.78, like the end of a paragraph.
        for (int i = 0; i < 4; ++i) {
          const double y = box.minY() + box.height() * (0.3 + 0.14 * i);
          lines.moveTo({box.minX() + box.width() * 0.22, y});
          lines.lineTo({box.minX() + box.width() * (i == 3 ? 0.55 : 0.78), y});
        }
        context.stroke(lines, traits.resolve(kSecondaryColor), line);
        return;
      }
    }
  }

 private:
  ShareSheetHead head_;
};

/// One activity: its title on the left, its symbol on the right.
class ShareSheetRow final : public Control {
 public:
  explicit ShareSheetRow(ShareSheetActivity activity) : activity_(std::move(activity)) {}

  /// A row with its title in place (a view takes subviews once it is shared).
  static std::shared_ptr<ShareSheetRow> make(ShareSheetActivity activity) {
    // The title is added after make_shared, not in the constructor, where the row has no shared
    // owner yet. layoutSubviews() relies on title_ being set here.
    auto row = std::make_shared<ShareSheetRow>(std::move(activity));
    row->title_ = std::make_shared<Label>();
    row->title_->setFont(sheetFont(17));
    row->title_->setTextColor(kTextColor);
    row->title_->setText(row->activity_.title);
    row->addSubview(row->title_);
    row->setAccessibilityIdentifier("shareSheet.activity." + row->activity_.type);
    return row;
  }

  // draw() picks the background from the highlighted state, so a change has to ask for a repaint.
  void setHighlighted(bool highlighted) override {
    Control::setHighlighted(highlighted);
    setNeedsDisplay();
  }

  void layoutSubviews() override {
    const Rect b = bounds();
    // The three paddings are the one before the title, the one between title and symbol and the
    // one after the symbol. In a row 288 wide the title spans 16 to 230 and the symbol 246 to 272.
    title_->setFrame(Rect::make(kPadding, 0, b.width() - 3 * kPadding - kGlyphSide, b.height()));
  }

  void draw(GraphicsContext& context, const Rect&) override {
    const TraitCollection traits = traitCollection();
    if (isHighlighted()) context.fillRect(bounds(), traits.resolve(kPressedColor));
    const Rect b = bounds();
    drawActivityGlyph(context, activity_.type,
                      Rect::make(b.maxX() - kPadding - kGlyphSide, b.midY() - kGlyphSide / 2,
                                 kGlyphSide, kGlyphSide),
                      traits.resolve(kTextColor));
  }

 private:
  ShareSheetActivity activity_;
  std::shared_ptr<Label> title_;
};

/// A round button with a cross.
class ShareSheetCloseButton final : public Button {
 public:
  ShareSheetCloseButton() { setAccessibilityIdentifier("shareSheet.close"); }

  void draw(GraphicsContext& context, const Rect&) override {
    const TraitCollection traits = traitCollection();
    const Rect b = bounds();
    context.fill(Path::ellipse(b), traits.resolve(kCloseColor));
    // Half the cross's extent: a button 30 wide gets arms of 5.1, so the cross is 10.2 across,
    // centred in the circle.
    const double arm = b.width() * 0.17;
    Path cross;
    cross.moveTo({b.midX() - arm, b.midY() - arm});
    cross.lineTo({b.midX() + arm, b.midY() + arm});
    cross.moveTo({b.midX() + arm, b.midY() - arm});
    cross.lineTo({b.midX() - arm, b.midY() + arm});
    StrokeStyle line;
    line.lineWidth = 2.2;
    line.lineCap = LineCap::round;
    context.stroke(cross, traits.resolve(kSecondaryColor), line);
  }
};

}  // namespace

ShareSheetView::ShareSheetView(ShareSheetHead head) : head_(std::move(head)) {}

std::shared_ptr<ShareSheetView> ShareSheetView::make(
    ShareSheetHead head, const std::vector<ShareSheetActivity>& activities,
    std::function<void(const std::string&)> onChoose, std::function<void()> onClose) {
  auto sheet = std::make_shared<ShareSheetView>(std::move(head));
  sheet->setAccessibilityIdentifier("shareSheet");
  // Taken from the sheet's own head, since the parameter has been moved from by now.
  sheet->itemIcon_ = std::make_shared<ShareSheetItemIcon>(sheet->head_);
  sheet->addSubview(sheet->itemIcon_);
  sheet->title_ = std::make_shared<Label>();
  sheet->title_->setFont(sheetFont(15, SheetWeight::bold));
  sheet->title_->setTextColor(kTextColor);
  // Cutting in the middle keeps both ends of a long file name, its extension included.
  sheet->title_->setLineBreakMode(LineBreakMode::byTruncatingMiddle);
  sheet->title_->setText(sheet->head_.title);
  sheet->addSubview(sheet->title_);
  sheet->subtitle_ = std::make_shared<Label>();
  sheet->subtitle_->setFont(sheetFont(13));
  sheet->subtitle_->setTextColor(kSecondaryColor);
  sheet->subtitle_->setLineBreakMode(LineBreakMode::byTruncatingTail);
  sheet->subtitle_->setText(sheet->head_.subtitle);
  sheet->addSubview(sheet->subtitle_);
  sheet->close_ = std::make_shared<ShareSheetCloseButton>();
  // Called without a check: an empty std::function would throw on the tap. The same holds for
  // onChoose below.
  sheet->close_->addAction([onClose = std::move(onClose)](Control&) { onClose(); },
                           ControlEvent::touchUpInside);
  sheet->addSubview(sheet->close_);
  // The rows share one copy of the callback through this pointer. Each action keeps its own copy
  // of the type, because the activities list may be gone by the time a row is tapped.
  auto choose = std::make_shared<std::function<void(const std::string&)>>(std::move(onChoose));
  for (const ShareSheetActivity& activity : activities) {
    auto row = ShareSheetRow::make(activity);
    row->addAction([choose, type = activity.type](Control&) { (*choose)(type); },
                   ControlEvent::touchUpInside);
    sheet->addSubview(row);
    // Kept in the order of the activities, which fixes both the place of each row and the count
    // that height() uses.
    sheet->rows_.push_back(row);
  }
  return sheet;
}

// Five rows give 80 + 16 + 250 + 16 = 362 points, and none give 112. The arrow's length is not
// included, so whoever sizes a popover has to add it when the arrow is on the top or bottom.
double ShareSheetView::height() const {
  return kHeadHeight + kPadding + static_cast<double>(rows_.size()) * kRowHeight + kPadding;
}

// Without an arrow the tip has no effect, so a new tip alone is neither stored nor counted as a
// change. With one, both values feed card() and the outline, hence a new layout as well as a
// repaint.
void ShareSheetView::setArrow(std::optional<PopoverArrowDirection> arrow, Point tip) {
  // Placing the popover lays it out, which places it again: only a change asks for more.
  if (arrow == arrow_ && (!arrow || tip == tip_)) return;
  arrow_ = arrow;
  tip_ = tip;
  setNeedsLayout();
  setNeedsDisplay();
}

// One way only: nothing here turns the flag off again.
void ShareSheetView::setBottomSheet() {
  bottomSheet_ = true;
  setNeedsLayout();
  setNeedsDisplay();
}

// The arrow takes kPopoverArrowLength from the side it points to: up moves the top edge down, left
// moves the left edge in. The default case takes it from the right edge.
Rect ShareSheetView::card() const {
  const Rect b = bounds();
  if (!arrow_) return b;
  const double a = kPopoverArrowLength;
  switch (*arrow_) {
    case PopoverArrowDirection::up:
      return Rect::make(b.minX(), b.minY() + a, b.width(), b.height() - a);
    case PopoverArrowDirection::down:
      return Rect::make(b.minX(), b.minY(), b.width(), b.height() - a);
    case PopoverArrowDirection::left:
      return Rect::make(b.minX() + a, b.minY(), b.width() - a, b.height());
    default:
      return Rect::make(b.minX(), b.minY(), b.width() - a, b.height());
  }
}

void ShareSheetView::layoutSubviews() {
  const Rect c = card();
  const double iconTop = c.minY() + (kHeadHeight - kIconSide) / 2;
  itemIcon_->setFrame(Rect::make(c.minX() + kPadding, iconTop, kIconSide, kIconSide));
  const double textX = c.minX() + kPadding + kIconSide + 12;
  // What remains between the icon and the close button. On a card 320 wide the text starts at 76
  // and ends at 266, so it is 190 wide; on a very narrow card the width stops at zero instead of
  // going negative.
  const double textWidth = std::max(0.0, c.maxX() - kPadding - kCloseSide - 8 - textX);
  const bool twoLines = !head_.subtitle.empty();
  // With a subtitle the two lines share the icon's height. Without one the title drops by 9
  // points, which puts its middle within a point of the icon's.
  title_->setFrame(Rect::make(textX, twoLines ? iconTop + 4 : iconTop + 13, textWidth, 20));
  subtitle_->setFrame(Rect::make(textX, iconTop + 26, textWidth, 18));
  subtitle_->setHidden(!twoLines);
  close_->setFrame(Rect::make(c.maxX() - kPadding - kCloseSide,
                              c.minY() + (kHeadHeight - kCloseSide) / 2, kCloseSide, kCloseSide));
  // The same start and step as the group and separators in draw(); if one side changes alone, the
  // lines no longer fall between the rows.
  double y = c.minY() + kHeadHeight + kPadding;
  for (const auto& row : rows_) {
    row->setFrame(Rect::make(c.minX() + kPadding, y, c.width() - 2 * kPadding, kRowHeight));
    y += kRowHeight;
  }
}

void ShareSheetView::draw(GraphicsContext& context, const Rect&) {
  const TraitCollection traits = traitCollection();
  const Rect c = card();
  // The last argument rounds the bottom corners, which a bottom sheet does without. The card and
  // the arrow are one outline, so a single fill covers both.
  context.fill(popoverOutline(c, kCornerRadius, arrow_, tip_, !bottomSheet_),
               traits.resolve(kSheetColor));
  const Color separator = traits.resolve(kSeparatorColor);
  context.fillRect(Rect::make(c.minX(), c.minY() + kHeadHeight - 0.5, c.width(), 0.5), separator);
  // With no rows there is no group to paint, only the card and the head's separator.
  if (rows_.empty()) return;
  const Rect group =
      Rect::make(c.minX() + kPadding, c.minY() + kHeadHeight + kPadding, c.width() - 2 * kPadding,
                 static_cast<double>(rows_.size()) * kRowHeight);
  context.fill(Path::roundedRect(group, kGroupRadius), traits.resolve(kGroupColor));
  // Starts at 1 so that lines fall only between rows: three rows get two. Each is half a point
  // high, centred on the boundary, and starts at the titles' left edge.
  for (std::size_t i = 1; i < rows_.size(); ++i) {
    const double y = group.minY() + static_cast<double>(i) * kRowHeight;
    context.fillRect(Rect::make(group.minX() + kPadding, y - 0.25, group.width() - kPadding, 0.5),
                     separator);
  }
}

}  // namespace platform
