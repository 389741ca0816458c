/*
 * Builds the table's sections from the current settings, pairing each row's option value with the
 * configurator for its cell. The speedometer kind decides between the digital and the analog set,
 * and both sets share the odometer block. No rows are kept between calls, so a change of settings
 * or units shows once sections() runs again. Two positions matter outside: the kind is row 0 of
 * section 0, to which the sheet scrolls, and the scale rows follow the order of EnumCases, by
 * which a tap is decoded.
 */
#include "app/modules/settings/speedometer_appearance_operator.hpp"

#include <cstdio>

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/selectable_cell.hpp"
#include "app/kit/switch_indicator_cell.hpp"
#include "app/kit/title_header_view.hpp"
#include "app/kit/view_configurator.hpp"
#include "app/modules/settings/switch_speedometer_cell.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/foundation/locale.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

namespace {

using Option = SpeedometerAppearanceOption;
using AppearanceRow = OperatorData<Option>::Row;

constexpr double kAppearanceScaleHeaderFontSize = 13;  // points

// The state is passed twice and both must agree: isOn is what the cell shows, while the option
// tells the data source which setting a flip belongs to.
AppearanceRow switchRow(Option option, LocalizationKey title, bool isOn) {
  return {std::move(option),
          ViewConfigurator<SwitchIndicatorCell>::create(
              {SpeedometerAppearanceOperator::kRowHeight, localized(title), isOn})};
}

AppearanceRow selectableRow(Option option, std::string title, bool isSelected) {
  return {std::move(option),
          ViewConfigurator<SelectableCell>::create(
              {SpeedometerAppearanceOperator::kRowHeight, std::move(title), isSelected})};
}

// Handles just the three alternatives that odometerBlock returns; with any other one the last
// std::get would throw std::bad_variant_access.
AppearanceRow odometerRow(const Option& option) {
  if (const auto* odometer = std::get_if<Option::Odometer>(&option.value)) {
    return switchRow(option, LocalizationKey::speedometerAppearanceOdometer, odometer->isOn);
  }
  if (const auto* current = std::get_if<Option::OdometerCurrentDistance>(&option.value)) {
    return selectableRow(option, localized(LocalizationKey::speedometerAppearanceOdometerCurrent),
                         current->isSelected);
  }
  const auto& all = std::get<Option::OdometerAllDistance>(option.value);
  return selectableRow(option, localized(LocalizationKey::speedometerAppearanceOdometerAll),
                       all.isSelected);
}

OperatorData<Option> odometerSection(OdometerType type) {
  OperatorData<Option> section;
  for (const auto& option : SpeedometerAppearanceOperator::odometerBlock(type)) {
    section.rows.push_back(odometerRow(option));
  }
  return section;
}

}  // namespace

SpeedometerAppearanceOperator::SpeedometerAppearanceOperator(
    std::shared_ptr<IUserSettings> settings,
    std::shared_ptr<trellium::IUnitsProvider> unitsProvider, platform::Color headerColor,
    platform::UserInterfaceIdiom idiom)
    : settings_(std::move(settings)),
      unitsProvider_(std::move(unitsProvider)),
      headerColor_(headerColor),
      idiom_(idiom) {}

// One stored mode drives both the switch and the choice below it. With off there is a single row,
// its switch off; with current there are three: the switch on, the current distance selected and
// the whole distance not; with all the last two swap.
std::vector<Option> SpeedometerAppearanceOperator::odometerBlock(OdometerType type) {
  if (type == OdometerType::off) return {{Option::Odometer{false}}};
  return {{Option::Odometer{true}},
          {Option::OdometerCurrentDistance{type == OdometerType::current}},
          {Option::OdometerAllDistance{type == OdometerType::all}}};
}

std::string SpeedometerAppearanceOperator::scaleTitle(SpeedometerScaleEnum scale) const {
  const trellium::Units units = unitsProvider_->units();
  // The longest 32-bit int takes 11 characters, so with "0-" and the terminating zero 14 bytes are
  // used at most; snprintf would cut a longer text instead of overrunning the array.
  char number[24];
  std::snprintf(number, sizeof number, "0-%d", maxValue(scale, units));
  return std::string(number) + " " + trellium::speedTitle(units);
}

std::vector<OperatorData<Option>> SpeedometerAppearanceOperator::sections() const {
  const SpeedometerType type = settings_->speedometerType();
  const trellium::Units units = unitsProvider_->units();
  SwitchSpeedometerCell::Model kind;
  kind.type = type;
  kind.maxScaleValue = maxValue(settings_->speedometerScale(), units);
  kind.unitText = trellium::speedTitle(units);
  kind.showsDecimalPoint = settings_->showSpeedDecimalPointIsOn();
  // Half of the dial's top, divided by the unit's speed factor: a top of 240 gives 120 in the
  // shown unit before that division. Dividing by 2.0 keeps the half of an odd top.
  kind.sampleSpeed = kind.maxScaleValue / 2.0 / trellium::unitFactors(units).speed;
  kind.units = unitsProvider_;
  kind.idiom = idiom_;
  OperatorData<Option> kindSection;
  kindSection.rows.push_back(
      {{Option::Speedometer{type}}, ViewConfigurator<SwitchSpeedometerCell>::create(kind)});

  // The digital set returns here, without markers or scales, although the stored scale has already
  // determined the sample speed in the kind's row.
  if (type == SpeedometerType::digital) {
    OperatorData<Option> decimal;
    decimal.rows.push_back(switchRow({Option::DecimalPoint{settings_->showSpeedDecimalPointIsOn()}},
                                     LocalizationKey::speedometerAppearanceDecimalPointOn,
                                     settings_->showSpeedDecimalPointIsOn()));
    return {std::move(kindSection), std::move(decimal),
            odometerSection(settings_->digitalSpeedometerOdometerType())};
  }

  // The marker rows keep their historical title keys: the row of the maximum-speed marker
  // carries "AvgSpeedOn" and the other "MaxSpeedOn"; the texts of those keys say what each row
  // does.
  OperatorData<Option> markers;
  markers.rows.push_back(switchRow({Option::MaxSpeedIndicator{settings_->maxSpeedIndicatorIsOn()}},
                                   LocalizationKey::speedometerAppearanceAvgSpeedOn,
                                   settings_->maxSpeedIndicatorIsOn()));
  markers.rows.push_back(switchRow({Option::AvgSpeedIndicator{settings_->avgSpeedIndicatorIsOn()}},
                                   LocalizationKey::speedometerAppearanceMaxSpeedOn,
                                   settings_->avgSpeedIndicatorIsOn()));
  OperatorData<Option> digitalSpeed;
  digitalSpeed.rows.push_back(
      switchRow({Option::DigitalSpeed{settings_->showSpeedometerDigitalSpeed()}},
                LocalizationKey::speedometerAppearanceDigitalSpeed,
                settings_->showSpeedometerDigitalSpeed()));

  OperatorData<Option> scales;
  scales.header = ViewConfigurator<TitleHeaderView>::create(
      {platform::Locale::current().uppercased(
           localized(LocalizationKey::speedometerAppearanceSpeedometerScale)),
       appFont("SFProDisplay-Regular", kAppearanceScaleHeaderFontSize), headerColor_});
  const SpeedometerScaleEnum stored = settings_->speedometerScale();
  for (const auto& [scale, name] : EnumCases<SpeedometerScaleEnum>::cases) {
    // The stored scale is compared with each case, so the rows need no selection state of their
    // own; the title is worked out again per row for the unit in use.
    scales.rows.push_back(
        selectableRow({Option::AnalogSpeedometerScale{scale}}, scaleTitle(scale), scale == stored));
  }
  return {std::move(kindSection), std::move(markers),
          odometerSection(settings_->analogSpeedometerOdometerType()), std::move(digitalSpeed),
          std::move(scales)};
}

}  // namespace korvane
