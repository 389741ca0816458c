#pragma once

// LoadingControllable: a screen that can show it is busy. While loading, a large white activity
// indicator spins on a dark rounded square at the centre of the screen's view and the whole view
// ignores touches.
//
// Invariants:
//   1. The indicator is made on first use and kept; it hides while stopped.
//   2. Entering the loading state twice, or leaving it while not loading, changes nothing: the
//      indicator's animation is the one record of the state.

#include <memory>

#include "platform/ui/activity_indicator_view.hpp"
#include "platform/ui/view.hpp"

namespace korvane {

class LoadingControllable {
 public:
  static constexpr double kIndicatorSide = 60;         // points
  static constexpr double kIndicatorCornerRadius = 5;  // points
  static constexpr double kIndicatorBackgroundAlpha = 0.5;

  virtual ~LoadingControllable() = default;

  /// The shared indicator look, added to `host` and centred on it.
  static std::shared_ptr<platform::ActivityIndicatorView> makeActivityIndicator(
      platform::View& host);

  bool isLoading() const { return activityIndicator_ && activityIndicator_->isAnimating(); }
  /// Starts the indicator and turns the view's touches off (invariant 2).
  void startLoading();
  /// Stops the indicator and turns the view's touches on again (invariant 2).
  void stopLoading();
  /// The indicator, made on first use (invariant 1).
  const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicator();

 protected:
  /// The view the indicator sits on and whose touches loading turns off.
  virtual std::shared_ptr<platform::View> loadingHostView() = 0;

 private:
  std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
};

}  // namespace korvane
