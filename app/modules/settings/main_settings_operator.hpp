#pragma once

// The main settings rows: the speed unit, the average-speed type and the location display as
// segmented rows, the orientation-lock entry and the cloud-sync switch; then rate us and about.
// The rows are read from the settings at each call, so a rebuild shows what is stored.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/operator_data.hpp"
#include "app/storage/settings_option.hpp"

namespace korvane {

class IUserSettings;

class MainSettingsOperator final : public IOperator<SettingsOption> {
 public:
  /// The last stored answer of the account check: none before the first one, else whether the
  /// account is unavailable.
  using AccountStatus = std::function<std::optional<bool>()>;

  /// `rowHeight` is the height of the switch and plain rows (points).
  MainSettingsOperator(std::shared_ptr<IUserSettings> settings, AccountStatus accountUnavailable,
                       double rowHeight);

  /// 48 on a phone, 60 on any other device.
  static double rowHeight(bool phone) { return phone ? 48 : 60; }
  /// The selected segment of a speed unit: km 0, miles 1, knots 2; si selects none (-1).
  static int unitsSegment(trellium::Units units);

  std::vector<OperatorData<SettingsOption>> sections() const override;

 private:
  std::shared_ptr<IUserSettings> settings_;
  AccountStatus accountUnavailable_;
  double rowHeight_;
};

/// The option a segmented row hands back for the chosen segment `index`: units km, miles or
/// knots (km for an index that names no unit), average speed overall for 1 and moving
/// otherwise, location coordinates for 0 and address otherwise. Other rows come back unchanged.
SettingsOption optionForSegment(const SettingsOption& row, int index);

}  // namespace korvane
