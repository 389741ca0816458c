/*
 * Shows a section title in a single white label that is created on demand. The builder, configure
 * and layoutSubviews all call ensureLabel first, so a header constructed directly gets its label
 * too. The class registration uses the same builder as its factory.
 */
#include "app/kit/title_section_header.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/option_cell_style.hpp"

namespace korvane {

namespace {
constexpr double kTitleHeaderSideMargin = 16;  // points
constexpr double kFontSize = 20;               // points
}  // namespace

ReuseInfo TitleSectionHeader::reuseInfo() {
  return ReuseInfo{std::string(typeName),
                   ClassReference{std::string(typeName),
                                  []() -> std::shared_ptr<platform::View> { return buildNib(); }}};
}

std::shared_ptr<TitleSectionHeader> TitleSectionHeader::buildNib() {
  auto header = std::make_shared<TitleSectionHeader>();
  header->ensureLabel();
  return header;
}

std::shared_ptr<TitleSectionHeader> TitleSectionHeader::loadFromNib() {
  return loadNibView<TitleSectionHeader>();
}

void TitleSectionHeader::ensureLabel() {
  // While the label is alive, repeated calls end here and no second label is added.
  if (!titleLabel.expired()) return;
  auto label = std::make_shared<platform::Label>();
  label->setFont(appFont("SFProDisplay-Bold", kFontSize));
  label->setTextColor(platform::Color::white());
  // The view tree must take the label before this function ends: the member is only a weak
  // pointer, so without another owner the label would be destroyed on return.
  addSubview(label);
  titleLabel = label;
}

void TitleSectionHeader::configure(const std::string& text) {
  ensureLabel();
  outlet(titleLabel.lock(), "titleLabel").setText(text);
}

void TitleSectionHeader::layoutSubviews() {
  ensureLabel();
  if (auto label = titleLabel.lock()) {
    centreVertically(*label, bounds(), kTitleHeaderSideMargin,
                     bounds().width() - kTitleHeaderSideMargin);
  }
}

}  // namespace korvane
