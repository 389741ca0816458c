/*
 * Feeds the Today widget's table from three cached row objects. update() turns a payload into new
 * row items, and the table's callbacks then read those rows to count, build and size cells. Both
 * paths go through rows(), which makes the rows on the first call.
 */
#include "extensions/tamsel/info_data_source.hpp"

#include "platform/foundation/main_thread.hpp"

namespace korvane {

namespace {

const char* trackingTitleKey(RouteManagerState state) {
  switch (state) {
    case RouteManagerState::readyToRecord:
      return "Widget__TrackingOff";
    case RouteManagerState::recording:
      return "Widget__TrackingOn";
    default:
      return "Widget__TrackingPaused";
  }
}

}  // namespace

InfoDataSource::InfoDataSource(std::shared_ptr<const platform::LocalizationTable> texts)
    : texts_(std::move(texts)) {}

WidgetInfo InfoDataSource::info(const char* titleKey, std::string value) const {
  return {texts_->localized(titleKey), std::move(value)};
}

// The first array slot doubles as the "already made" flag, so `rows_` is filled only after all
// three rows exist.
const std::array<std::shared_ptr<InfoDataSource::Row>, 3>& InfoDataSource::rows() {
  platform::assertMainThread();
  if (!rows_.front()) {
    trackingRow_ = Row::create(info("Widget__TrackingOff", ""));
    distanceRow_ = Row::create(info("Widget__Distance", "0.0 km"));
    timeSummaryRow_ = Row::create(info("Widget__TimeSummary", "00:00"));
    rows_ = {trackingRow_, distanceRow_, timeSummaryRow_};
  }
  return rows_;
}

void InfoDataSource::update(const WidgetData& data) {
  // Called for its effect: the row pointers used below are null until rows() has run.
  rows();
  trackingRow_->setItem(info(trackingTitleKey(data.routeManagerState), ""));
  distanceRow_->setItem(info("Widget__Distance", data.distance));
  timeSummaryRow_->setItem(info("Widget__TimeSummary", data.timeSummary));
}

std::size_t InfoDataSource::numberOfRows(platform::TableView&, std::size_t) {
  return rows().size();
}

std::shared_ptr<platform::TableViewCell> InfoDataSource::cellForRow(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  // at() throws for a row index of 3 or more.
  const auto& row = rows().at(indexPath.row);
  const ReuseInfo reuse = row->reuseInfo();
  auto cell = table.dequeueReusableCell(reuse.identifier);
  // The first miss registers the nib under the reuse identifier, and the second dequeue can then
  // build a cell from it.
  if (!cell) {
    table.registerNib(reuse.identifier, reuse.factory(), reuse.identifier);
    cell = table.dequeueReusableCell(reuse.identifier);
  }
  if (!cell) platform::fatalError("No WidgetInfoTableCell could be dequeued");
  row->configure(*cell);
  return cell;
}

double InfoDataSource::heightForRow(platform::TableView&, const platform::IndexPath&) {
  return WidgetInfoTableCell::kRowHeight;
}

}  // namespace korvane
