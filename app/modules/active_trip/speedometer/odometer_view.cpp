/*
 * Shows a distance as a fixed row of six digit tiles, the last one for tenths. The nib builder
 * fills labels, and awakeFromNib() insists on them because setDistance() counts on at least one.
 * setDistance() gets its text from digitsText(), which converts and pads the number, and rewrites
 * only the tiles whose character differs. Units are read at each conversion, so a changed setting
 * shows with the next setDistance() call.
 */
#include "app/modules/active_trip/speedometer/odometer_view.hpp"

#include <algorithm>
#include <cctype>

#include "app/core/injected_values.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/nib.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::Rect;

constexpr int kDigitCount = 6;
constexpr double kDigitWidth = 26;   // points
constexpr double kDigitHeight = 38;  // points
constexpr double kDigitSpacing = 3;  // points
constexpr double kFontSize = 28;
constexpr Color kTileColor{0.07, 0.07, 0.08, 1};
constexpr Color kTenthsTileColor{0.85, 0.86, 0.88, 1};
constexpr Color kTenthsColor{0.09, 0.09, 0.1, 1};

// The nib: six digit tiles in a row; the last, the tenths, light with a dark digit.
std::vector<std::shared_ptr<platform::View>> buildOdometerView(const platform::NibOwner& nibOwner) {
  auto& owner = nibOwner.as<OdometerView>();
  // Six tiles and five gaps: 6 * 26 + 5 * 3 = 171 points. layoutSubviews() repeats this sum to
  // centre the row, so the two must change together.
  const double width = kDigitCount * kDigitWidth + (kDigitCount - 1) * kDigitSpacing;
  auto content = platform::View::create(Rect::make(0, 0, width, kDigitHeight));
  for (int i = 0; i < kDigitCount; ++i) {
    auto label = std::make_shared<platform::Label>(
        Rect::make(i * (kDigitWidth + kDigitSpacing), 0, kDigitWidth, kDigitHeight));
    label->setFont(appFont("HelveticaNeueLTPro-Bd", kFontSize));
    label->setTextAlignment(platform::TextAlignment::center);
    label->setClipsToBounds(true);
    label->layer()->setCornerRadius(4);
    const bool tenths = i == kDigitCount - 1;
    label->setBackgroundColor(tenths ? kTenthsTileColor : kTileColor);
    label->setTextColor(tenths ? kTenthsColor : resolvedColor(NamedColor::kvDarkDarkGray));
    label->setText("0");
    content->addSubview(label);
    // The order matters: character k of the text goes to labels[k], left to right.
    owner.labels.push_back(label);
  }
  return {content};
}

}  // namespace

void OdometerView::registerNib() {
  platform::NibRegistry::main().add(std::string(kTypeName), buildOdometerView);
}

std::shared_ptr<OdometerView> OdometerView::create(const Rect& frame) {
  auto view = XibView::make<OdometerView>(frame);
  view->awakeFromNib();
  return view;
}

void OdometerView::awakeFromNib() {
  XibView::awakeFromNib();
  if (labels.empty()) platform::fatalError("Outlet 'labels' is not connected");
  // The tiles already read 0, so this returns early and the builder's colours stand.
  setDistance(0, false);
  layoutIfNeeded();
}

// With a distance factor of 0.001, 12345 metres format as "12.3", leave the digits "123" and
// return "000123" with a pad count of 3.
OdometerView::DigitsText OdometerView::digitsText(double distance) const {
  const auto units = InjectedValues::unitsProvider.get();
  const std::string formatted = units->format(distance * units->factors().distance, 1, "", "");
  std::string digits;
  std::copy_if(formatted.begin(), formatted.end(), std::back_inserter(digits),
               [](unsigned char c) { return std::isdigit(c) != 0; });
  // Zero gives "00", where the search finds nothing and returns npos; min() turns that into the
  // full length, so the string empties and every tile becomes padding.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  const int count = static_cast<int>(labels.size());
  const int length = static_cast<int>(digits.size());
  // Too many digits keep the lowest ones: "1234567" shows as "234567", with no padding.
  if (length > count) return {digits.substr(static_cast<std::size_t>(length - count)), 0};
  return {std::string(static_cast<std::size_t>(count - length), '0') + digits, count - length};
}

std::string OdometerView::currentText() const {
  std::string text;
  for (const auto& label : labels) text += label->text();
  return text;
}

void OdometerView::setDistance(double distance, bool animated) {
  const auto [text, padCount] = digitsText(distance);
  if (text == currentText()) return;
  const std::size_t last = labels.size() - 1;
  const Color padding = resolvedColor(NamedColor::kvDarkDarkGray);
  const Color digit = resolvedColor(NamedColor::kvGray);
  for (std::size_t k = labels.size(); k-- > 0;) {
    const auto& label = labels[k];
    const std::string character = text.substr(k, 1);
    if (label->text() != character) {
      if (animated) label->layer()->addTransition(std::string(kPushTransition), kPushDuration);
      label->setText(character);
    }
    // For "000123" with three pads, tiles 0 to 2 take the padding colour and tiles 3 and 4 the
    // digit colour. The tenths tile keeps its dark digit on the light background.
    if (k != last) label->setTextColor(static_cast<int>(k) < padCount ? padding : digit);
  }
}

void OdometerView::layoutSubviews() {
  XibView::layoutSubviews();
  // The row keeps the size of its digits, centred in the view.
  if (const auto& content = contentView()) {
    const Rect b = bounds();
    const double width = kDigitCount * kDigitWidth + (kDigitCount - 1) * kDigitSpacing;
    content->setFrame(
        Rect::make(b.midX() - width / 2, b.midY() - kDigitHeight / 2, width, kDigitHeight));
  }
}

}  // namespace korvane
