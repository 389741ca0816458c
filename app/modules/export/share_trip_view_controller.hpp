#pragma once

// ShareTripViewController: one saved trip as a square picture: its route on a map and, over the
// map's lower part, a panel with the distance, the duration and the maximum speed beside the
// app icon. Share renders the map view's whole tree (panel and icon are its subviews) into a
// picture of 640 pixels square and shares it with the trip's share text.
//
// States: created (make) -> loaded (map configured, values filled, Share disabled) -> ready
// (didFinishLoading from a fully rendered map enabled Share) -> sharing (sheet up) -> closed
// (onClose: Cancel, any completed activity, or OK of the saved-photo alert). A cancelled sheet
// goes back to ready.
// Invariants:
//   1. Share is enabled only by didFinishLoading; nothing disables it again.
//   2. When Share is tapped and the saved-routes service no longer holds a trip with this
//      screen's identifier (deleted meanwhile), nothing is shared and a warning is logged; the
//      screen stays for Cancel.
//   3. "share_trip" is logged on every tap that presents the sheet.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/kit/action_view_controller.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/export/activity_sharable.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/layer.hpp"
#include "tracking/route.hpp"
#include "tracking/route_map/route_map_view.hpp"

namespace trellium {
class IUnitsProvider;
class ILogWriter;
}  // namespace trellium

namespace korvane {

class IAnalyticsLogger;
class ISavedRoutesService;

/// What the share screen uses: the units of its figures, the saved list it shares from, the
/// share analytics and the log of a share that came to nothing.
struct ShareTripServices {
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<ISavedRoutesService> routesService;
  std::shared_ptr<IAnalyticsLogger> analytics;
  std::shared_ptr<trellium::ILogWriter> log;
  /// The device family of the sheet, the map's tile source and the scale the picture is drawn
  /// at.
  ScreenEnvironment environment;
};

class ShareTripViewController final : public ActionViewController,
                                      public trellium::RouteMapViewDelegate,
                                      public ActivitySharable {
 public:
  static constexpr std::string_view typeName = "ShareTripViewController";
  /// The picture's side in pixels, at every screen scale.
  static constexpr double kPicturePixels = 640;
  static constexpr double kRouteLineWidth = 15;  // points
  static constexpr double kValueSize = 20.37;    // points, digits and signs
  static constexpr double kUnitSize = 9.65;      // points, units
  static constexpr std::string_view kValueFont = "HelveticaNeueLTPro-Bd";
  /// Where the panel's gradient changes, top to bottom.
  static constexpr double kGradientMiddle = 0.63;

  static void registerScene();
  /// The screen from the "TripLog" storyboard for `route`, with its points.
  static std::shared_ptr<ShareTripViewController> make(ShareTripServices services,
                                                       trellium::RoutePtr route,
                                                       std::function<void()> onClose);

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override;
  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  void layoutSheet() override;
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;

  /// The map outlet; setting it configures the map at once.
  void setTripMapView(const std::shared_ptr<trellium::RouteMapView>& map);
  std::shared_ptr<trellium::RouteMapView> tripMapView() const { return tripMapView_.lock(); }

  void cancelButtonAction();
  void shareButtonAction();
  void didFinishLoading() override;

  /// The picture Share sends: the map view's tree drawn into a square of kPicturePixels pixels
  /// at the main screen's scale (as laid out now).
  std::shared_ptr<const platform::Image> renderPicture() const;
  /// The panel's gradient colours for an appearance: the base colour at alpha 0, 0.85 and 0.9.
  static std::vector<platform::Color> gradientColors(bool dark);
  /// The title labels' colour for an appearance.
  static platform::Color titleColor(bool dark);

  const trellium::RoutePtr& route() const { return route_; }
  const std::shared_ptr<platform::GradientLayer>& gradient();

  // Outlets.
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::Button> shareButton;
  std::weak_ptr<platform::Button> cancelButton;  // the tablet's header
  std::weak_ptr<platform::ImageView> appIcon;
  std::weak_ptr<platform::View> infoPlaceholder;
  std::weak_ptr<platform::Label> distanceTitleLabel;
  std::weak_ptr<platform::Label> distanceValueLabel;
  std::weak_ptr<platform::Label> timeTitleLabel;
  std::weak_ptr<platform::Label> timeValueLabel;
  std::weak_ptr<platform::Label> speedTitleLabel;
  std::weak_ptr<platform::Label> speedValueLabel;

  std::function<void()> onClose;

 protected:
  platform::ViewController& sharingScreen() override { return *this; }

 private:
  void applyAppearance(bool dark);
  /// Applies the appearance the view has now when it is not the one applied last.
  void followAppearance();
  void finishSharing(const std::optional<std::string>& activityType);
  void fillValues();
  void layOutPanel(const platform::Rect& mapBounds);

  ShareTripServices services_;
  std::weak_ptr<trellium::RouteMapView> tripMapView_;
  trellium::RoutePtr route_;
  std::shared_ptr<platform::GradientLayer> gradient_;
  std::optional<bool> appliedDark_;  // the appearance the labels and the gradient were given
};

}  // namespace korvane
