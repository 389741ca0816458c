#pragma once

// InfoDataSource: the Today widget's table, three rows in one section: the recorder's state, the
// trip's distance and its time. The rows are made on first use and keep their identity; update()
// replaces their items in place. Titles are looked up in the widget's own texts by key.
// Main thread only (asserted in rows(), which update() and the table's row calls go through).

#include <array>
#include <memory>

#include "app/bridge/shared/widget_data.hpp"
#include "app/kit/view_configurator.hpp"
#include "extensions/tamsel/widget_info_table_cell.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

class InfoDataSource final : public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
 public:
  using Row = ViewConfigurator<WidgetInfoTableCell>;

  explicit InfoDataSource(std::shared_ptr<const platform::LocalizationTable> texts);

  /// The state's title ("Widget__TrackingOff" when ready, "Widget__TrackingOn" when recording,
  /// "Widget__TrackingPaused" otherwise) with no value, then the payload's distance and time.
  void update(const WidgetData& data);

  /// trackingRow, distanceRow, timeSummaryRow.
  const std::array<std::shared_ptr<Row>, 3>& rows();

  std::size_t numberOfRows(platform::TableView&, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(
      platform::TableView& table, const platform::IndexPath& indexPath) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override;

 private:
  WidgetInfo info(const char* titleKey, std::string value) const;

  std::shared_ptr<const platform::LocalizationTable> texts_;
  std::shared_ptr<Row> trackingRow_;
  std::shared_ptr<Row> distanceRow_;
  std::shared_ptr<Row> timeSummaryRow_;
  std::array<std::shared_ptr<Row>, 3> rows_;
};

}  // namespace korvane
