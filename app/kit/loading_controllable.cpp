/*
 * Shows and ends a screen's busy state with one indicator view and the host view's touch setting.
 * startLoading() makes the indicator if needed, brings it to the front, starts it and turns
 * touches off; stopLoading() undoes the last two steps. Both first ask whether the indicator is
 * animating, so no separate flag can drift from what is on screen.
 */
#include "app/kit/loading_controllable.hpp"

#include "app/kit/decorators.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace korvane {

std::shared_ptr<platform::ActivityIndicatorView> LoadingControllable::makeActivityIndicator(
    platform::View& host) {
  auto indicator =
      std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::large);
  ActivityIndicatorStyle style;
  style.indicatorStyle = platform::ActivityIndicatorStyle::large;
  style.width = kIndicatorSide;
  style.height = kIndicatorSide;
  style.backgroundColor = platform::Color::black().withAlpha(kIndicatorBackgroundAlpha);
  style.cornerRadius = kIndicatorCornerRadius;
  style.hidesWhenStopped = true;
  ActivityIndicatorDecorator::decorate(*indicator, style);
  indicator->setColor(platform::Color::white());
  // All four margins stretch and the size does not, so the indicator stays centred when the host
  // is resized.
  indicator->setAutoresizingMask(platform::AutoresizingMask::flexibleLeftMargin |
                                 platform::AutoresizingMask::flexibleRightMargin |
                                 platform::AutoresizingMask::flexibleTopMargin |
                                 platform::AutoresizingMask::flexibleBottomMargin);
  host.addSubview(indicator);
  const platform::Rect bounds = host.bounds();
  // The centre is in the host's own coordinates: bounds of 320 by 480 put it at (160, 240).
  indicator->setCenter(platform::Point{bounds.midX(), bounds.midY()});
  return indicator;
}

const std::shared_ptr<platform::ActivityIndicatorView>& LoadingControllable::activityIndicator() {
  if (!activityIndicator_) {
    auto host = loadingHostView();
    // The host must exist by the first use, because the indicator is added to it at once.
    if (!host) platform::fatalError("A loading screen has no view for its indicator");
    activityIndicator_ = makeActivityIndicator(*host);
  }
  return activityIndicator_;
}

void LoadingControllable::startLoading() {
  auto& indicator = activityIndicator();
  if (indicator->isAnimating()) return;
  // In front of whatever the screen added since the indicator was made.
  if (auto host = loadingHostView()) host->bringSubviewToFront(indicator);
  indicator->startAnimating();
  if (auto host = loadingHostView()) host->setUserInteractionEnabled(false);
}

void LoadingControllable::stopLoading() {
  // isLoading() is also false while no indicator was made, so the pointer below is never null, and
  // stopping a screen that never loaded does not create one.
  if (!isLoading()) return;
  activityIndicator_->stopAnimating();
  if (auto host = loadingHostView()) host->setUserInteractionEnabled(true);
}

}  // namespace korvane
