#pragma once

// MainSettingsDataSource: the main settings table. Segmented and switch cells report their
// controls' changes as options with the new value; only the plain rows (orientation, rate us,
// about) report a tap. Every tapped row loses its highlight.

#include "app/kit/table_data_source.hpp"
#include "app/storage/settings_option.hpp"

namespace korvane {

class MainSettingsDataSource final : public TableDataSource<SettingsOption> {
 public:
  using TableDataSource::TableDataSource;

  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
};

}  // namespace korvane
