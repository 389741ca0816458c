/*
 * Turns what the user does on an appearance row into one option value and hands it to passOption,
 * which leads to the sheet's handler. Cells with controls of their own get a callback as they are
 * handed to the table, while the selectable rows answer to taps. Nothing is written to the
 * settings here.
 */
#include "app/modules/settings/speedometer_appearance_data_source.hpp"

#include "app/kit/switch_indicator_cell.hpp"
#include "app/modules/settings/switch_speedometer_cell.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace korvane {

using Option = SpeedometerAppearanceOption;

SpeedometerAppearanceOption switchedOption(const SpeedometerAppearanceOption& row, bool isOn) {
  return std::visit(
      [isOn](const auto& value) -> Option {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Option::AvgSpeedIndicator> ||
                      std::is_same_v<T, Option::MaxSpeedIndicator> ||
                      std::is_same_v<T, Option::DigitalSpeed> ||
                      std::is_same_v<T, Option::DecimalPoint> ||
                      std::is_same_v<T, Option::Odometer>) {
          return {T{isOn}};
        } else {
          // Reached at run time, not at compile time: a new switch option has to be added to the
          // list above before its row gets a switch cell.
          platform::fatalError("Exceptional case");
        }
      },
      row.value);
}

std::shared_ptr<platform::TableViewCell> SpeedometerAppearanceDataSource::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = TableDataSource::cellForRow(table, path);
  std::weak_ptr<TableDataSource> weak = weak_from_this();
  if (auto* kind = dynamic_cast<SwitchSpeedometerCell*>(cell.get())) {
    kind->onSelectionChanged = [weak](SpeedometerType type) {
      if (auto self = weak.lock()) self->passOption({Option::Speedometer{type}});
    };
  } else if (auto* toggle = dynamic_cast<SwitchIndicatorCell*>(cell.get())) {
    // The row is copied into the callback, so the switch keeps its kind even after a reload
    // replaces the rows.
    toggle->onSwitchChanged = [weak, row = rowAt(path).item](bool isOn) {
      if (auto self = weak.lock()) self->passOption(switchedOption(row, isOn));
    };
  }
  return cell;
}

void SpeedometerAppearanceDataSource::didSelectRow(platform::TableView&,
                                                   const platform::IndexPath& path) {
  // This reference points into the rows, which the sheet's handler rebuilds during passOption, so
  // it must not be read after that call.
  const Option& option = rowAt(path).item;
  if (std::holds_alternative<Option::OdometerCurrentDistance>(option.value)) {
    passOption({Option::OdometerCurrentDistance{true}});
  } else if (std::holds_alternative<Option::OdometerAllDistance>(option.value)) {
    passOption({Option::OdometerAllDistance{true}});
  } else if (std::holds_alternative<Option::AnalogSpeedometerScale>(option.value)) {
    // The row's place in its section names the scale.
    for (const auto& [scale, name] : EnumCases<SpeedometerScaleEnum>::cases) {
      // Holds as long as each enumerator's value equals its place in EnumCases, the order in which
      // the operator adds the rows: row 2 picks the scale whose value is 2.
      if (static_cast<std::size_t>(scale) == path.row) {
        passOption({Option::AnalogSpeedometerScale{scale}});
      }
    }
  }
}

}  // namespace korvane
