/*
 * Wires the controls inside settings cells to passOption(). The base class supplies the cell and
 * its type decides which handler is set; handlers hold the source weakly, so a change after it is
 * gone does nothing.
 */
#include "app/modules/settings/main_settings_data_source.hpp"

#include "app/kit/segmented_control_cell.hpp"
#include "app/kit/switch_indicator_cell.hpp"
#include "app/modules/settings/main_settings_operator.hpp"

namespace korvane {

std::shared_ptr<platform::TableViewCell> MainSettingsDataSource::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = TableDataSource::cellForRow(table, path);
  std::weak_ptr<TableDataSource> weak = weak_from_this();
  if (auto* segmented = dynamic_cast<SegmentedControlCell*>(cell.get())) {
    // Copies the row's option, so the handler does not depend on the path or the row list later.
    segmented->onSelectionChanged = [weak, row = rowAt(path).item](int index) {
      if (auto self = weak.lock()) self->passOption(optionForSegment(row, index));
    };
  } else if (auto* toggle = dynamic_cast<SwitchIndicatorCell*>(cell.get())) {
    // Any switch cell reports ICloudSync, whatever its row; another switch row would need its own
    // option here.
    toggle->onSwitchChanged = [weak](bool isOn) {
      if (auto self = weak.lock()) self->passOption({SettingsOption::ICloudSync{isOn}});
    };
  }
  return cell;
}

void MainSettingsDataSource::didSelectRow(platform::TableView& table,
                                          const platform::IndexPath& path) {
  const SettingsOption& option = rowAt(path).item;
  if (option.isPlainRow()) passOption(option);
  // The table may have no cell for the path.
  if (auto cell = table.cellForRow(path)) cell->setSelected(false, false);
}

}  // namespace korvane
