#pragma once

// The trip log's edit bar (export and delete). Interim: the trip log builds its own look for it;
// the shell only enables its buttons, sets its delegate and fades it in and out.

#include <memory>

#include "platform/ui/button.hpp"
#include "platform/ui/view.hpp"

namespace korvane {

class EditingPanelDelegate {
 public:
  virtual ~EditingPanelDelegate() = default;
  virtual void editingPanelDidTapExport() = 0;
  virtual void editingPanelDidTapDelete() = 0;
};

class EditingPanelView : public platform::View {
 public:
  /// Builds the bar with its two buttons, wired to the delegate.
  static std::shared_ptr<EditingPanelView> create();
  EditingPanelView();

  std::shared_ptr<platform::Button> exportButton;
  std::shared_ptr<platform::Button> deleteButton;
  std::shared_ptr<EditingPanelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<EditingPanelDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void layoutSubviews() override;

 private:
  std::weak_ptr<EditingPanelDelegate> delegate_;
};

}  // namespace korvane
