#pragma once

// EditingPanelView: the trip log's edit bar with its export and delete buttons. The app's root
// container (the phone's tab container, the tablet's tab-bar controller) hosts one and shows,
// hides and enables it for the trip log (EditingPanelOperable); the buttons call the delegate,
// held weakly; without one they do nothing.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/button.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "platform/ui/view.hpp"

namespace korvane {

class EditingPanelDelegate {
 public:
  virtual ~EditingPanelDelegate() = default;
  virtual void exportSelected() = 0;
  virtual void removeSelected() = 0;
};

class EditingPanelView : public platform::View {
 public:
  static constexpr std::string_view nibName = "EditingPanelView";

  /// Adds the nib to the app bundle's nibs.
  static void registerNib();
  /// The panel with its nib loaded: titles set, side margins 16 on the phone and 20 on the
  /// tablet (`idiom`).
  static std::shared_ptr<EditingPanelView> create(platform::UserInterfaceIdiom idiom);

  std::shared_ptr<EditingPanelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<EditingPanelDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void exportButtonTapped();
  void deleteButtonTapped();
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::View> contentView;
  std::shared_ptr<platform::Button> exportButton;
  std::shared_ptr<platform::Button> deleteButton;
  /// The panel's side margins (layout reads their constants).
  std::vector<std::shared_ptr<platform::LayoutConstraint>> horizontalConstraints;

 private:
  void loadNib(platform::UserInterfaceIdiom idiom);

  std::weak_ptr<EditingPanelDelegate> delegate_;
};

}  // namespace korvane
