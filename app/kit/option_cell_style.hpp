#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace korvane {

// What the option-row nibs share: the row background, the title's look and where the title
// sits (16 points in from the leading edge, vertically centred).

/// Background "cellLightBgColor" and the given selection style.
void styleOptionCell(platform::TableViewCell& cell, platform::TableViewCellSelectionStyle style);
/// A one-line title label in the rows' font and colour, added to the cell's content.
std::shared_ptr<platform::Label> addTitleLabel(platform::TableViewCell& cell);
/// The rows' title colour: dark on the light cells of the light appearance, white on the dark.
const platform::DynamicColor& optionTitleColor();
/// An image view of a packaged nib image (fit, centred), added to the cell's content.
std::shared_ptr<platform::ImageView> addImageView(platform::TableViewCell& cell,
                                                  std::string_view assetName = {});
/// Places `label` from x to `right`, centred vertically in `bounds`, at its fitting height.
void centreVertically(platform::View& view, const platform::Rect& bounds, double x, double right);

/// Stops the program when a nib outlet the code needs is not connected.
template <typename T>
T& outlet(const std::shared_ptr<T>& view, const char* name);

}  // namespace korvane

#include "platform/foundation/fatal_error.hpp"

template <typename T>
T& korvane::outlet(const std::shared_ptr<T>& view, const char* name) {
  if (!view) platform::fatalError(std::string("The outlet ") + name + " is not connected");
  return *view;
}
