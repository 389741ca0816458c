/*
 * Supplies a sheet's title and Cancel in two places: the navigation item, and a label and button
 * inside the view. setUp gives both the same texts, and layOutHeader shows the inner pair on
 * devices other than phones and returns the height it takes, so the caller can place its content
 * below.
 */
#include "app/modules/export/sheet_chrome.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/ui/navigation_item.hpp"

namespace korvane {

std::shared_ptr<platform::Label> SheetChrome::makeTitleLabel() {
  auto title = std::make_shared<platform::Label>();
  title->setFont(appFont("SFProDisplay-Bold", 17));
  title->setTextColor(titleColor);
  title->setTextAlignment(platform::TextAlignment::center);
  return title;
}

std::shared_ptr<platform::Button> SheetChrome::makeCancelButton() {
  auto cancel = std::make_shared<platform::Button>();
  cancel->setTitleColor(color(NamedColor::kvRed));
  return cancel;
}

void SheetChrome::setUp(platform::ViewController& screen, const std::string& title,
                        platform::Label& titleLabel, platform::Button& cancelButton,
                        std::function<void()> cancel) {
  screen.setTitle(title);
  titleLabel.setText(title);
  const std::string cancelTitle = localized(LocalizationKey::actionCancel);
  cancelButton.setTitle(cancelTitle);
  auto& item = *screen.navigationItem();
  item.setLargeTitleDisplayMode(platform::NavigationItem::LargeTitleDisplayMode::never);
  item.setHidesBackButton(true);
  // Only the bar button receives this closure; the caller wires the inner button's tap itself. The
  // function is called without a check, so it must not be empty.
  item.setRightBarButtonItem(platform::BarButtonItem::withTitle(
      cancelTitle, platform::BarButtonItemStyle::plain,
      [cancel = std::move(cancel)](platform::BarButtonItem&) { cancel(); }));
}

double SheetChrome::layOutHeader(platform::UserInterfaceIdiom idiom, const platform::Rect& bounds,
                                 platform::Label* titleLabel, platform::Button* cancelButton) {
  const bool shown = idiom != platform::UserInterfaceIdiom::phone;
  if (titleLabel) titleLabel->setHidden(!shown);
  if (cancelButton) cancelButton->setHidden(!shown);
  // On a phone the inner header takes no height. Elsewhere the full height is returned even when a
  // view is null.
  if (!shown) return 0;
  if (cancelButton) {
    cancelButton->setFrame(platform::Rect::make(bounds.maxX() - kHeaderMargin - kCancelWidth,
                                                bounds.y(), kCancelWidth, kTabletHeaderHeight));
  }
  if (titleLabel) {
    // Cancel's width and margin are kept free on both sides, so the centred title stays in the
    // middle of the sheet and clear of the button.
    const double side = kHeaderMargin + kCancelWidth;
    titleLabel->setFrame(platform::Rect::make(bounds.x() + side, bounds.y(),
                                              bounds.width() - 2 * side, kTabletHeaderHeight));
  }
  return kTabletHeaderHeight;
}

}  // namespace korvane
