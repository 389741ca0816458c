#pragma once

// The report export sheet's rows: one per report period.

#include <optional>
#include <string>
#include <vector>

#include "app/kit/operator_data.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"

namespace korvane {

/// A report period: every trip, or the trips of the last `period` months or years.
struct ExportReportOption {
  enum class Kind { all, lastMonth, lastYear };
  Kind kind = Kind::all;
  int period = 0;  // months or years; 0 for all

  static ExportReportOption all() { return {}; }
  static ExportReportOption lastMonth(int period) { return {Kind::lastMonth, period}; }
  static ExportReportOption lastYear(int period) { return {Kind::lastYear, period}; }

  /// The period label of the report: "full", or the number and "month" or "year" ("6month").
  std::string kindLabel() const;
  /// The row title: "All Trips", or the last-period text filled with the plural-formatted number
  /// of months or years ("Last 6 months").
  std::string title() const;
  /// The first instant of the period: the start of the day of `now` in `calendar`, moved back by
  /// the period. Nothing for all, and nothing when the calendar cannot compute it (the period
  /// then counts as all).
  std::optional<platform::Date> startDate(const platform::Calendar& calendar,
                                          platform::Date now) const;

  bool operator==(const ExportReportOption&) const = default;
};

/// One section without a header: all trips, the last month, the last six months, the last year.
class ExportReportOperator final : public IOperator<ExportReportOption> {
 public:
  static std::vector<ExportReportOption> options();
  std::vector<OperatorData<ExportReportOption>> sections() const override;
};

}  // namespace korvane
