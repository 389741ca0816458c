#include "app/modules/trip_log/info_collection_cell.hpp"

#include <utility>

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {
constexpr double kInfoPhoneHeight = 90;    // points
constexpr double kInfoTabletHeight = 121;  // points
constexpr double kInfoTextInset = 16;      // points
}  // namespace

void InfoCollectionCell::registerNib() {
  addBuiltNib<InfoCollectionCell>();
}

std::shared_ptr<InfoCollectionCell> InfoCollectionCell::buildNib() {
  auto cell = std::make_shared<InfoCollectionCell>();
  auto stack = std::make_shared<platform::StackView>();
  stack->setAxis(platform::LayoutAxis::vertical);
  auto title = std::make_shared<platform::Label>();
  title->setFont(appFont("SFProDisplay-Bold", 20));
  title->setTextAlignment(platform::TextAlignment::center);
  auto info = std::make_shared<platform::Label>();
  info->setFont(appFont("SFProDisplay-Regular", 15));
  info->setTextAlignment(platform::TextAlignment::center);
  info->setNumberOfLines(0);
  stack->addArrangedSubview(title);
  stack->addArrangedSubview(info);
  cell->contentView()->addSubview(stack);
  cell->titleLabel = title;
  cell->infoLabel = info;
  cell->stackView = stack;
  cell->applyColors();
  return cell;
}

platform::Size InfoCollectionCell::size(const State&, platform::Size container,
                                        platform::UserInterfaceIdiom idiom) {
  return {container.width,
          idiom == platform::UserInterfaceIdiom::phone ? kInfoPhoneHeight : kInfoTabletHeight};
}

void InfoCollectionCell::configure(const State& state) {
  const auto [title, info] =
      state == State::unavailable ? std::pair{LocalizationKey::tripLogUnavailableTitle,
                                              LocalizationKey::tripLogUnavailableInfo}
      : state == State::loading
          ? std::pair{LocalizationKey::tripLogLoadingTitle, LocalizationKey::tripLogLoadingInfo}
          : std::pair{LocalizationKey::tripLogEmptyTitle, LocalizationKey::tripLogEmptyInfo};
  platform::requireOutlet(titleLabel, "titleLabel")->setText(localized(title));
  platform::requireOutlet(infoLabel, "infoLabel")->setText(localized(info));
  // Two arranged views: the stack's spacing is the space after the title.
  platform::requireOutlet(stackView, "stackView")->setSpacing(kTitleSpacing);
}

void InfoCollectionCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  if (auto stack = stackView.lock()) {
    const auto b = contentView()->bounds();
    const double width = b.width() - 2 * kInfoTextInset;
    // The explanation wraps in the row's width, and the stack is as tall as its lines.
    if (auto info = infoLabel.lock()) info->setPreferredMaxLayoutWidth(width);
    const double height = stack->intrinsicContentSize().height;
    stack->setFrame(platform::Rect::make(kInfoTextInset, (b.height() - height) / 2, width, height));
  }
}

// Colours per appearance: the labels and the card follow the appearance by themselves.
void InfoCollectionCell::applyColors() {
  // The row has no card: it stands on the log's dark background, as the section header does.
  if (auto title = titleLabel.lock())
    title->setTextColor(platform::Paint{platform::Color::white()});
  if (auto info = infoLabel.lock()) info->setTextColor(color(NamedColor::kvGray));
}

}  // namespace korvane
