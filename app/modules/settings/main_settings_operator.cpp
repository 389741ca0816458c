/*
 * Builds the two sections of the main settings table from the stored settings, and turns a chosen
 * segment back into the option to store. sections() reads the settings and the last account answer
 * once per call, then pairs each row's option with a configurator for its cell. optionForSegment
 * goes the other way, from a row's option and a segment index to an option of the same kind. Both
 * directions depend on the same segment order, so a change to one has to be matched in the other.
 */
#include "app/modules/settings/main_settings_operator.hpp"

#include "app/kit/common_cell.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/segmented_control_cell.hpp"
#include "app/kit/switch_indicator_cell.hpp"
#include "app/kit/view_configurator.hpp"
#include "app/storage/app_user_settings.hpp"

namespace korvane {

namespace {

using MainSettingsRow = OperatorData<SettingsOption>::Row;

MainSettingsRow segmentedRow(SettingsOption option, LocalizationKey title,
                             std::initializer_list<LocalizationKey> segments, int selected) {
  SegmentedControlCell::Model model;
  model.title = localized(title);
  // The position of a key here becomes its segment index, so the order of the list carries
  // meaning, not just looks.
  for (auto key : segments) model.segments.push_back(localized(key));
  model.selectedIndex = selected;
  return {std::move(option), ViewConfigurator<SegmentedControlCell>::create(std::move(model))};
}

MainSettingsRow plainRow(SettingsOption option, LocalizationKey title, double height) {
  CommonCellData data;
  data.title = localized(title);
  data.isArrowShown = true;
  data.isSelectable = true;
  data.height = height;
  return {std::move(option), ViewConfigurator<CommonCell>::create(std::move(data))};
}

}  // namespace

MainSettingsOperator::MainSettingsOperator(std::shared_ptr<IUserSettings> settings,
                                           AccountStatus accountUnavailable, double rowHeight)
    : settings_(std::move(settings)),
      accountUnavailable_(std::move(accountUnavailable)),
      rowHeight_(rowHeight) {}

int MainSettingsOperator::unitsSegment(trellium::Units units) {
  // The raw values start one higher than the segments: knots is 3 and gives 2, while si is 0 and
  // gives -1, which matches no segment.
  return static_cast<int>(units) - 1;
}

std::vector<OperatorData<SettingsOption>> MainSettingsOperator::sections() const {
  const trellium::Units units = settings_->speedUnitType();
  const SettingsAverageSpeedType average = settings_->averageSpeedType();
  const SettingsLocationType location = settings_->locationType();
  // The switch shows on only once an answer said the account is available.
  const std::optional<bool> unavailable =
      accountUnavailable_ ? accountUnavailable_() : std::nullopt;
  // Comparing with false is not the same as negating: an empty optional is unequal to false, so a
  // stored flag of on with no answer yet shows off, where !unavailable would show on.
  const bool syncShown = settings_->isICloudSyncEnabled() && unavailable == false;

  OperatorData<SettingsOption> values;
  values.rows.push_back(
      segmentedRow({SettingsOption::Units{units}}, LocalizationKey::settingsUnitsTitle,
                   {LocalizationKey::unitsSpeedKm, LocalizationKey::unitsSpeedMiles,
                    LocalizationKey::unitsSpeedKnots},
                   unitsSegment(units)));
  // The raw enum value serves directly as the segment index here and in the location row, so the
  // keys must stay in enum order.
  values.rows.push_back(segmentedRow(
      {SettingsOption::AverageSpeed{average}}, LocalizationKey::settingsAverageSpeedTitle,
      {LocalizationKey::settingsAverageSpeedMoving, LocalizationKey::settingsAverageSpeedOverall},
      static_cast<int>(average)));
  values.rows.push_back(segmentedRow(
      {SettingsOption::Location{location}}, LocalizationKey::settingsLocationTitle,
      {LocalizationKey::settingsLocationCoord, LocalizationKey::settingsLocationAddress},
      static_cast<int>(location)));
  values.rows.push_back(plainRow({SettingsOption::Orientation{}},
                                 LocalizationKey::settingsOrientationLock, rowHeight_));
  // The same syncShown goes into the option and the cell, so the row's value and its switch agree.
  values.rows.push_back(
      {{SettingsOption::ICloudSync{syncShown}},
       ViewConfigurator<SwitchIndicatorCell>::create(
           {rowHeight_, localized(LocalizationKey::settingsICloudSync), syncShown})});

  OperatorData<SettingsOption> links;
  links.rows.push_back(
      plainRow({SettingsOption::RateUs{}}, LocalizationKey::settingsRateUs, rowHeight_));
  links.rows.push_back(
      plainRow({SettingsOption::AboutUs{}}, LocalizationKey::settingsAbout, rowHeight_));
  return {std::move(values), std::move(links)};
}

SettingsOption optionForSegment(const SettingsOption& row, int index) {
  if (std::holds_alternative<SettingsOption::Units>(row.value)) {
    // Undoes the subtraction in unitsSegment: index 2 gives 3, knots. Index -1 gives 0 and index 3
    // gives 4; both fall outside km to knots and end as km, so si is never returned from here.
    const int raw = index + 1;
    const bool named = raw >= static_cast<int>(trellium::Units::km) &&
                       raw <= static_cast<int>(trellium::Units::knots);
    return {SettingsOption::Units{named ? static_cast<trellium::Units>(raw) : trellium::Units::km}};
  }
  if (std::holds_alternative<SettingsOption::AverageSpeed>(row.value)) {
    return {SettingsOption::AverageSpeed{index == 1 ? SettingsAverageSpeedType::overall
                                                    : SettingsAverageSpeedType::moving}};
  }
  if (std::holds_alternative<SettingsOption::Location>(row.value)) {
    // An index of -1 counts as address here, but as moving in the average-speed branch above.
    return {SettingsOption::Location{index == 0 ? SettingsLocationType::coordinates
                                                : SettingsLocationType::address}};
  }
  return row;
}

}  // namespace korvane
