/*
 * Builds the rows for both export lists. exportListRow pairs an option with the configurator of a
 * common cell, and the trip operator calls it once per format with that format's title.
 */
#include "app/modules/export/export_trip_operator.hpp"

#include "app/kit/common_cell.hpp"
#include "app/kit/view_configurator.hpp"
#include "app/modules/export/export_list_view_controller.hpp"
#include "app/modules/export/export_report_operator.hpp"

namespace korvane {

template <typename Option>
typename OperatorData<Option>::Row exportListRow(Option option, std::string title) {
  CommonCellData data;
  data.title = std::move(title);
  data.isArrowShown = true;
  data.isSelectable = true;
  data.height = ExportListViewController::kRowHeight;
  return {option, ViewConfigurator<CommonCell>::create(data)};
}

// The template's body is visible only in this source file, so these instantiations are what other
// files link against. An option type without a line here would compile at the call but fail to
// link.
template OperatorData<ExportTripOption>::Row exportListRow(ExportTripOption, std::string);
template OperatorData<ExportReportOption>::Row exportListRow(ExportReportOption, std::string);

std::string exportTripTitle(ExportTripOption option) {
  switch (option) {
    case ExportTripOption::gpx:
      return "GPX";
    case ExportTripOption::kml:
      return "KML";
    case ExportTripOption::csv:
      return "CSV";
  }
  return "GPX";
}

std::vector<OperatorData<ExportTripOption>> ExportTripOperator::sections() const {
  OperatorData<ExportTripOption> section;
  // C++ cannot iterate over an enumeration, so the formats are spelled out. A new one needs an
  // entry here, a case in exportTripTitle and a case in the screen's strategy().
  for (const auto option : {ExportTripOption::gpx, ExportTripOption::kml, ExportTripOption::csv}) {
    section.rows.push_back(exportListRow(option, exportTripTitle(option)));
  }
  return {std::move(section)};
}

}  // namespace korvane
