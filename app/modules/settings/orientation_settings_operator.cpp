/*
 * Builds the single section of orientation choices, one row for each listed lock type, with the
 * stored type read once per call and marked as selected.
 */
#include "app/modules/settings/orientation_settings_operator.hpp"

#include "app/kit/localization_key.hpp"
#include "app/kit/selectable_cell.hpp"
#include "app/kit/view_configurator.hpp"
#include "app/storage/app_user_settings.hpp"

namespace korvane {

namespace {

LocalizationKey orientationTitleKey(OrientationLockType lock) {
  switch (lock) {
    case OrientationLockType::auto_:
      return LocalizationKey::orientationLockAuto;
    case OrientationLockType::vertical:
      return LocalizationKey::orientationLockAlwaysVertical;
    case OrientationLockType::horizontal:
      return LocalizationKey::orientationLockAlwaysHorizontal;
  }
  // Reached only by a value outside the three cases, which then gets the automatic title. Leaving
  // out a default label lets the compiler warn when a new lock type has no title.
  return LocalizationKey::orientationLockAuto;
}

}  // namespace

OrientationSettingsOperator::OrientationSettingsOperator(std::shared_ptr<IUserSettings> settings,
                                                         double rowHeight)
    : settings_(std::move(settings)), rowHeight_(rowHeight) {}

std::vector<OperatorData<OrientationLockType>> OrientationSettingsOperator::sections() const {
  const OrientationLockType stored = settings_->orientationLockType();
  OperatorData<OrientationLockType> section;
  // The rows follow the order of the case list, so reordering that list reorders the table. If the
  // stored value is not among the cases, no row is marked.
  for (const auto& [lock, name] : EnumCases<OrientationLockType>::cases) {
    section.rows.push_back(
        {lock, ViewConfigurator<SelectableCell>::create(
                   {rowHeight_, localized(orientationTitleKey(lock)), lock == stored})});
  }
  return {std::move(section)};
}

}  // namespace korvane
