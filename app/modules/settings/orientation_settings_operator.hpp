#pragma once

// The orientation-lock rows: automatic, always portrait, always landscape, the stored one checked.

#include <memory>
#include <vector>

#include "app/core/settings_types.hpp"
#include "app/kit/operator_data.hpp"

namespace korvane {

class IUserSettings;

class OrientationSettingsOperator final : public IOperator<OrientationLockType> {
 public:
  /// Rows are `rowHeight` points high.
  OrientationSettingsOperator(std::shared_ptr<IUserSettings> settings, double rowHeight);

  std::vector<OperatorData<OrientationLockType>> sections() const override;

 private:
  std::shared_ptr<IUserSettings> settings_;
  double rowHeight_;
};

}  // namespace korvane
