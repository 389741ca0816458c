/*
 * Turns a distance in metres into one digit per label and rewrites only the labels whose digit
 * differs. setDistance() stores the distance, converts it, and leaves early if the tenths are
 * unchanged; otherwise digitsOfShown() formats, filters and pads the digits, and the result is
 * compared with what the labels hold. The labels come from the nib builder and must exist before
 * waking. Without units a distance is only remembered, and setUnitsProvider() shows it later.
 */
#include "app/modules/speedometer/odometer_view.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/nib.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::Rect;

// Sizes the nib and the centred row; the digit logic counts the labels themselves.
constexpr int kDigitCount = 6;
constexpr int kFractionDigits = 1;   // the tenths tile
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
  // 6 * 26 + 5 * 3 = 171 points; the last tile starts at 5 * 29 = 145 and ends flush with the row.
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
    if (tenths) {
      label->setTextColor(kTenthsColor);
    } else {
      // The same colour setDistance() gives padding zeros, so the untouched row already looks like
      // a distance of zero.
      label->setTextColor(color(NamedColor::kvDarkDarkGray));
    }
    label->setText("0");
    content->addSubview(label);
    owner.labels.push_back(label);
  }
  return {content};
}

// The UTF-8 text of one code point.
std::string characterText(UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, c);
  return std::string(bytes, static_cast<std::size_t>(length));
}

// The characters (code points) of a UTF-8 text, one text each.
std::vector<std::string> characterTexts(std::string_view text) {
  std::vector<std::string> characters;
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t offset = 0; offset < length;) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(text.data(), offset, length, c);
    characters.emplace_back(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
  }
  return characters;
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

// Waking resets the remembered distance to zero, so a distance set earlier is lost. Without units
// setDistance() stops there and the labels keep the nib's zeros.
void OdometerView::awakeFromNib() {
  XibView::awakeFromNib();
  if (labels.empty()) platform::fatalError("Outlet 'labels' is not connected");
  shownTenths_.forget();  // the labels are new
  setDistance(0, Animated::no);
  layoutIfNeeded();
}

// The record is dropped because another provider may write the same count of tenths differently,
// for example in another script. The distance shown again may be one that was set before there
// were any units.
void OdometerView::setUnitsProvider(std::shared_ptr<const trellium::IUnitsProvider> units) {
  if (units == units_) return;  // the owners hand theirs on every configuration
  units_ = std::move(units);
  shownTenths_.forget();
  setDistance(distance_, Animated::no);
}

OdometerView::DigitsText OdometerView::digitsText(double distance) const {
  return digitsOfShown(distance * units_->factors().distance);
}

// With six labels "1,234.5" gives the digits 12345 and one padding zero, so "012345" with a
// padCount of 1. A value of 123456.7 has seven digits and loses the first: "234567" with no
// padding.
OdometerView::DigitsText OdometerView::digitsOfShown(double shown) const {
  const std::string formatted = units_->format(shown, kFractionDigits, "", "");
  // Every script's decimal digits count (an Egyptian Arabic or Bengali locale formats with its
  // own); the padding zeros are those of the same script.
  std::vector<std::string> digits;
  std::string zero = "0";
  bool zeroKnown = false;
  const auto length = static_cast<int32_t>(formatted.size());
  for (int32_t offset = 0; offset < length;) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(formatted.data(), offset, length, c);
    if (c < 0 || !u_isdigit(c)) continue;  // separators, signs and marks drop out
    const std::string digit =
        formatted.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
    const int value = u_charDigitValue(c);
    // The zero is worked out before leading zeros are skipped, so a text of nothing but zeros
    // still pads in its own script. An Arabic-Indic three, for example, has the value 3, and the
    // code point three below it is that script's zero. Without any digit the ASCII zero stays.
    if (!zeroKnown) {
      zero = characterText(c - value);  // a script's ten digits are consecutive
      zeroKnown = true;
    }
    // The zero before the separator goes too: "0.5" leaves just 5 and five padding zeros, and
    // "0.0" leaves padding alone.
    if (digits.empty() && value == 0) continue;  // leading zeros
    digits.push_back(digit);
  }
  const std::size_t count = labels.size();
  // Trimming first also keeps the unsigned subtraction for padCount from wrapping round.
  if (digits.size() > count) digits.erase(digits.begin(), digits.end() - static_cast<long>(count));
  const std::size_t padCount = count - digits.size();
  std::string text;
  for (std::size_t i = 0; i < padCount; ++i) text += zero;
  for (const auto& digit : digits) text += digit;
  return {text, static_cast<int>(padCount)};
}

std::string OdometerView::currentText() const {
  std::string text;
  for (const auto& label : labels) text += label->text();
  return text;
}

// The distance is stored before the check for units, so that setUnitsProvider() can show it once
// they arrive.
void OdometerView::setDistance(double distance, Animated animated) {
  distance_ = distance;
  if (!units_) return;
  const double shown = distance * units_->factors().distance;
  // The digits change once per tenth: most fixes end here.
  if (shownTenths_.unchanged(shown, kFractionDigits)) return;
  const auto [text, padCount] = digitsOfShown(shown);
  // Reached with equal text when ShownDigits cannot vouch for a value: one exactly on a tenth,
  // such as 12.0, is never recorded and is formatted on every call.
  if (text == currentText()) return;
  const std::size_t last = labels.size() - 1;
  const platform::DynamicColor& padding = color(NamedColor::kvDarkDarkGray);
  const platform::DynamicColor& digit = color(NamedColor::kvGray);
  const std::vector<std::string> characters = characterTexts(text);
  // Testing before decrementing visits 5 down to 0 for six labels without the unsigned index
  // wrapping.
  for (std::size_t k = labels.size(); k-- > 0;) {
    const auto& label = labels[k];
    const std::string& character = characters[k];
    if (label->text() != character) {
      // The transition is added before the text changes, so that the roll leads from the old digit
      // to the new one.
      if (animated == Animated::yes) {
        label->layer()->addTransition(std::string(kPushTransition), kPushDuration);
      }
      label->setText(character);
    }
    // Labels whose character stays the same are recoloured as well. From 0.5 to 100.5 the text
    // goes from "000005" to "001005": the two zeros after the 1 were padding and are now digits.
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
