#pragma once

// EditingPanelOperable: the trip log's edit bar as the trip log drives it. The app's root
// container (the phone's tab container, the tablet's tab-bar controller) hosts the bar and
// implements this.

#include <memory>

#include "app/modules/trip_log/editing_panel_view.hpp"

namespace korvane {

class EditingPanelOperable {
 public:
  virtual ~EditingPanelOperable() = default;
  virtual void setExportEnabled(bool enabled) = 0;
  virtual void setDeleteEnabled(bool enabled) = 0;
  virtual void showEditingPanel(std::weak_ptr<EditingPanelDelegate> delegate) = 0;
  virtual void hideEditingPanel() = 0;
};

}  // namespace korvane
