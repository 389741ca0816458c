/*
 * Turns a report period into the forms the export needs: a label for the report, a localized row
 * title and a start instant for filtering trips. The operator lists the fixed periods on offer and
 * wraps them into table rows, in the order they are shown.
 */
#include "app/modules/export/export_report_operator.hpp"

#include "app/kit/localization_key.hpp"
#include "app/modules/export/export_trip_operator.hpp"
#include "platform/foundation/localization.hpp"

namespace korvane {

namespace {

/// "%d months" and the like, in the plural form the text's language takes for `count`.
std::string countText(LocalizationKey key, int count) {
  // The count is used twice, first to pick the plural form and then to fill it in. For months and
  // 6 the result reads like "6 months", which title() then places into the last-period text.
  const std::string format =
      platform::LocalizationTable::main().localizedPlural(rawValue(key), count);
  return platform::formatText(format, {static_cast<long long>(count)});
}

}  // namespace

std::string ExportReportOption::kindLabel() const {
  switch (kind) {
    case Kind::all:
      return "full";
    case Kind::lastMonth:
      return std::to_string(period) + "month";
    case Kind::lastYear:
      return std::to_string(period) + "year";
  }
  // Reached only if `kind` holds a value outside the enumeration.
  return "full";
}

std::string ExportReportOption::title() const {
  if (kind == Kind::all) return localized(LocalizationKey::exportReportAllTrips);
  const std::string count = countText(
      kind == Kind::lastMonth ? LocalizationKey::commonMonth : LocalizationKey::commonYear, period);
  return platform::formatText(localized(LocalizationKey::exportReportLastPeriodTrips), {count});
}

std::optional<platform::Date> ExportReportOption::startDate(const platform::Calendar& calendar,
                                                            platform::Date now) const {
  if (kind == Kind::all) return std::nullopt;
  // Going to the start of the day before stepping back makes the whole first day count: one month
  // back from 15:20 on 14 May is 00:00 on 14 April, so a trip made that morning is included.
  const auto today = calendar.startOfDay(now);
  if (!today) return std::nullopt;
  const auto unit =
      kind == Kind::lastMonth ? platform::Calendar::Unit::month : platform::Calendar::Unit::year;
  return calendar.date(unit, -period, *today);
}

std::vector<ExportReportOption> ExportReportOperator::options() {
  return {ExportReportOption::all(), ExportReportOption::lastMonth(1),
          ExportReportOption::lastMonth(6), ExportReportOption::lastYear(1)};
}

std::vector<OperatorData<ExportReportOption>> ExportReportOperator::sections() const {
  OperatorData<ExportReportOption> section;
  for (const auto& option : options())
    section.rows.push_back(exportListRow(option, option.title()));
  return {std::move(section)};
}

}  // namespace korvane
