#pragma once

// SpeedometerAppearanceDataSource: the appearance table. The kind cell and the switch cells
// report their changes as options with the new value; a tap on an odometer mode or a scale row
// reports that choice. The selection is left alone: the refresh that follows rebuilds the rows.

#include "app/kit/table_data_source.hpp"
#include "app/storage/speedometer_appearance_option.hpp"

namespace korvane {

class SpeedometerAppearanceDataSource final : public TableDataSource<SpeedometerAppearanceOption> {
 public:
  using TableDataSource::TableDataSource;

  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
};

/// The same switch option with `isOn`; a row of any other kind stops the program with
/// "Exceptional case" (only the five switch options get switch cells).
SpeedometerAppearanceOption switchedOption(const SpeedometerAppearanceOption& row, bool isOn);

}  // namespace korvane
