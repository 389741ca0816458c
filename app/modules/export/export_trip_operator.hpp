#pragma once

// The trip export sheet's rows: one per file format.

#include <string>
#include <vector>

#include "app/kit/operator_data.hpp"

namespace korvane {

/// The file formats a trip exports to, in row order.
enum class ExportTripOption { gpx, kml, csv };

/// The row title of a format: "GPX", "KML" or "CSV".
std::string exportTripTitle(ExportTripOption option);

/// One section without a header: a 44-point row with an arrow per format.
class ExportTripOperator final : public IOperator<ExportTripOption> {
 public:
  std::vector<OperatorData<ExportTripOption>> sections() const override;
};

/// The rows of an option list: a 44-point common cell titled `title`, with an arrow, selectable.
template <typename Option>
typename OperatorData<Option>::Row exportListRow(Option option, std::string title);

}  // namespace korvane
