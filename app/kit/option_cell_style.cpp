/*
 * Gives option rows a shared look: cell background, title label, image view and vertical
 * placement. The add functions attach the new view to the cell's content view and return it
 * without a frame, so the caller positions it, for instance with centreVertically().
 */
#include "app/kit/option_cell_style.hpp"

#include <algorithm>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"

namespace korvane {

namespace {
constexpr double kTitleFontSize = 17;  // points
}  // namespace

const platform::DynamicColor& optionTitleColor() {
  static const platform::DynamicColor kTitleColor{platform::Color::rgb(28, 28, 30),
                                                  platform::Color::white()};
  return kTitleColor;
}

void styleOptionCell(platform::TableViewCell& cell, platform::TableViewCellSelectionStyle style) {
  cell.setSelectionStyle(style);
  cell.setBackgroundColor(color(NamedColor::cellLightBgColor));
}

std::shared_ptr<platform::Label> addTitleLabel(platform::TableViewCell& cell) {
  auto label = std::make_shared<platform::Label>();
  label->setFont(appFont("SFProDisplay-Regular", kTitleFontSize));
  label->setTextColor(optionTitleColor());
  cell.contentView()->addSubview(label);
  return label;
}

std::shared_ptr<platform::ImageView> addImageView(platform::TableViewCell& cell,
                                                  std::string_view assetName) {
  auto view = std::make_shared<platform::ImageView>();
  view->setContentMode(platform::ContentMode::scaleAspectFit);
  // With the default empty name no image is looked up, and the caller can set one later.
  if (!assetName.empty()) view->setImage(imageNamed(assetName));
  cell.contentView()->addSubview(view);
  return view;
}

void centreVertically(platform::View& view, const platform::Rect& bounds, double x, double right) {
  // A right edge left of x would give a negative width, so it is clamped to zero.
  const double width = std::max(0.0, right - x);
  // The height is capped at that of the bounds: in bounds 44 high, a view fitting 20 gets y = (44
  // - 20) / 2 = 12, and one fitting 60 gets height 44 at y = 0.
  const double height =
      std::min(bounds.height(), view.sizeThatFits({width, bounds.height()}).height);
  view.setFrame(platform::Rect::make(x, (bounds.height() - height) / 2, width, height));
}

}  // namespace korvane
