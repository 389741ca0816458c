#pragma once

// ActionViewController: the base of the bottom sheets and pop-ups (GPS status, map settings,
// export, share, speedometer appearance).
//
// Invariants:
//   1. On a tablet, while shoudUpdatePreferredContentSize is true, the preferred content size is
//      540 x 480 points in landscape and 540 x 620 otherwise (read at each call, from the
//      environment's resolved device orientation); elsewhere it is whatever was set.
//   2. The top border layer, once added, frames the bordered view as that view stands after
//      every layout: it sticks out one point left, right and below, so only the top edge and
//      corners show. viewDidLayoutSubviews runs the sheet's own layout (layoutSheet) first and
//      the border's after it, so a sheet that resizes the bordered view never leaves the border
//      at the old width, where its side shows as a thin line across the sheet.

#include <memory>

#include "app/kit/screen_environment.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

class ActionViewController : public platform::ViewController {
 public:
  static constexpr platform::Size tabletSheetLandscapeSize{540, 480};  // points
  static constexpr platform::Size tabletSheetPortraitSize{540, 620};   // points

  /// The world the sheet lives in, as it was handed to the sheet.
  virtual const ScreenEnvironment& environment() const = 0;

  bool shoudUpdatePreferredContentSize() const { return shoudUpdatePreferredContentSize_; }
  void setShoudUpdatePreferredContentSize(bool update) {
    shoudUpdatePreferredContentSize_ = update;
  }
  double animationDuration() const { return animationDuration_; }  // seconds
  const std::shared_ptr<platform::Layer>& topBorderLayer() const { return topBorderLayer_; }
  const std::shared_ptr<platform::View>& viewWithTopBorder() const { return viewWithTopBorder_; }

  /// Draws a one-point border (white at alpha 0.1) around the view's top edge and top corners.
  virtual void addTopBorder(const std::shared_ptr<platform::View>& view, double cornerRadius);

  platform::Size preferredContentSize() const override;
  /// The sheet's layout, then the border's (invariant 2).
  void viewDidLayoutSubviews() final;

 protected:
  /// Where a sheet lays out its views on every layout, before the top border follows them.
  virtual void layoutSheet() {}

 private:
  platform::Rect topBorderFrame() const;

  bool shoudUpdatePreferredContentSize_ = true;
  double animationDuration_ = 0.3;  // seconds
  std::shared_ptr<platform::Layer> topBorderLayer_;
  std::shared_ptr<platform::View> viewWithTopBorder_;
};

}  // namespace korvane
