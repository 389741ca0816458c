/*
 * Registers the nibs of seven cell and header classes, each through its class's own registerNib().
 * A new kit cell with a nib needs its include and its call here.
 */
#include "app/kit/kit_nibs.hpp"

#include "app/kit/common_cell.hpp"
#include "app/kit/data_view_cell.hpp"
#include "app/kit/description_multiline_cell.hpp"
#include "app/kit/reusable_view.hpp"
#include "app/kit/segmented_control_cell.hpp"
#include "app/kit/selectable_cell.hpp"
#include "app/kit/switch_indicator_cell.hpp"
#include "app/kit/title_section_header.hpp"

namespace korvane {

void registerKitNibs() {
  CommonCell::registerNib();
  DescriptionMultilineCell::registerNib();
  SegmentedControlCell::registerNib();
  SelectableCell::registerNib();
  SwitchIndicatorCell::registerNib();
  TitleSectionHeader::registerNib();
  DataViewCell::registerNib();
}

}  // namespace korvane
