/*
 * Shows a saved trip as a square map with its figures and sends that square to the share sheet as
 * a picture. The scene's loader builds the views and sets the weak outlets, make supplies the
 * services and the route, and viewDidLoad fills the views from them, so make must finish before
 * the view loads. Each layout sizes the square and follows the appearance, while the map's
 * delegate call enables Share. A tap checks that the trip is still saved, renders the map's tree
 * and presents it with the text; finishSharing then reaches onClose directly or through an alert.
 */
#include "app/modules/export/share_trip_view_controller.hpp"

#include <algorithm>

#include "app/core/analytics_logging.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/kit/app_formatter.hpp"
#include "app/kit/image_keys.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/export/image_activity_item_source.hpp"
#include "app/modules/export/sheet_chrome.hpp"
#include "app/modules/export/text_activity_item_source.hpp"
#include "app/services/export/route_share_helper.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/storyboard.hpp"
#include "tracking/formatter.hpp"

namespace korvane {

namespace {

// Layout of the scene (points, or fractions of the map's side).
struct ShareTripLayout {
  // Used whole around the map, the Share button and the icon, and halved before the first column
  // of the panel.
  static constexpr double margin = 16;
  static constexpr double shareButtonHeight = 48;
  static constexpr double panelTop = 0.6;   // of the map's side
  static constexpr double iconSide = 0.17;  // of the map's side
  static constexpr double titleHeight = 16;
  static constexpr double valueHeight = 28;
  static constexpr double titleFontSize = 11;
  static constexpr double disabledShareAlpha = 0.4;
};

// The bases carry alpha 0 and are used as they stand for the gradient's first stop; the other
// stops change only the alpha, so the fade keeps one hue from clear to nearly opaque.
const platform::Color kDarkGradientBase{0.11, 0.11, 0.12, 0};
const platform::Color kLightGradientBase{1, 1, 1, 0};

std::shared_ptr<platform::Label> makeShareTripPanelLabel() {
  auto label = std::make_shared<platform::Label>();
  label->setTextAlignment(platform::TextAlignment::center);
  return label;
}

// Registers the scene in both variants of the storyboard. The loader only builds and connects
// views: it reads neither services nor route, which make assigns after creating the controller.
void addShareTripScene() {
  addSceneToBothVariants("TripLog", std::string(ShareTripViewController::typeName), [] {
    platform::Scene scene;
    scene.controller = std::make_shared<ShareTripViewController>();
    scene.loadView = [](platform::ViewController& controller) {
      auto& screen = static_cast<ShareTripViewController&>(controller);
      auto root = platform::View::create(platform::Rect::make(0, 0, 390, 844));
      root->setBackgroundColor(SheetChrome::background);
      auto title = SheetChrome::makeTitleLabel();
      auto cancel = SheetChrome::makeCancelButton();
      cancel->addTarget(screen, &ShareTripViewController::cancelButtonAction,
                        platform::ControlEvent::touchUpInside, "cancelButtonAction:");
      // 358 is the 390 of the root's width less a 16 point margin on either side; layoutSheet
      // replaces this frame with one computed from the real bounds.
      auto map = trellium::RouteMapView::create(platform::Rect::make(0, 0, 358, 358));
      auto panel = platform::View::create();
      std::vector<std::shared_ptr<platform::Label>> labels;
      // The labels come in pairs, title at an even index and value at the following odd one:
      // distance 0 and 1, time 2 and 3, speed 4 and 5. The outlet assignments below depend on this
      // order.
      for (int i = 0; i < 6; ++i) labels.push_back(makeShareTripPanelLabel());
      for (const auto& label : labels) panel->addSubview(label);
      auto icon = std::make_shared<platform::ImageView>();
      // The panel and the icon are children of the map, not of the root, because the picture is
      // drawn from the map's tree alone; a view placed beside the map would be missing from it.
      map->addSubviews({panel, icon});
      auto share = std::make_shared<platform::Button>();
      share->setTitleColor(platform::Color::white());
      share->setBackgroundColor(color(NamedColor::kvLightBlue));
      share->layer()->setCornerRadius(10);
      share->setEnabled(false);  // until the map has rendered (invariant 1)
      share->setAlpha(ShareTripLayout::disabledShareAlpha);
      share->addTarget(screen, &ShareTripViewController::shareButtonAction,
                       platform::ControlEvent::touchUpInside, "shareButtonAction:");
      root->addSubviews({map, share, title, cancel});
      // The outlets are weak, so they do not keep these views alive. The tree under the root does,
      // which is why each view is added to it before the locals go and the root is handed to the
      // screen.
      screen.titleLabel = title;
      screen.cancelButton = cancel;
      screen.shareButton = share;
      screen.infoPlaceholder = panel;
      screen.appIcon = icon;
      screen.distanceTitleLabel = labels[0];
      screen.distanceValueLabel = labels[1];
      screen.timeTitleLabel = labels[2];
      screen.timeValueLabel = labels[3];
      screen.speedTitleLabel = labels[4];
      screen.speedValueLabel = labels[5];
      screen.setTripMapView(map);
      screen.setView(root);
    };
    return scene;
  });
}

}  // namespace

void ShareTripViewController::registerScene() {
  addShareTripScene();
}

std::shared_ptr<ShareTripViewController> ShareTripViewController::make(
    ShareTripServices services, trellium::RoutePtr route, std::function<void()> onClose) {
  if (!route) platform::fatalError("The share screen was given no trip");
  // The device family is read from the services here, before the next line moves them away. The
  // route has to be in place before anything asks for the view, since viewDidLoad treats a missing
  // one as fatal.
  auto screen = instantiateByTypeName<ShareTripViewController>(
      Storyboards::tripLog(services.environment.idiom));
  screen->services_ = std::move(services);
  screen->route_ = std::move(route);
  screen->onClose = std::move(onClose);
  return screen;
}

platform::InterfaceOrientationMask ShareTripViewController::supportedInterfaceOrientations() const {
  return platform::InterfaceOrientationMask::portrait();
}

// A null map clears the outlet and configures nothing. The tile source and the route are left to
// viewDidLoad, because they come from make and this runs while the scene builds its views.
void ShareTripViewController::setTripMapView(const std::shared_ptr<trellium::RouteMapView>& map) {
  tripMapView_ = map;
  if (!map) return;
  // The start and end badges are round: centred on the line's ends.
  map->setStartAndFinishAnnotationAnchorPoint({0.5, 0.5});
  map->setClipsToBounds(true);
  map->setRouteMapType(trellium::RouteMapType::viewRoute);
  map->setMapType(platform::MapType::mutedStandard);
  map->setRouteLineWidth(trellium::RouteLineWidthType::fixed(kRouteLineWidth));
  map->setStartImage(imageNamed("startRouteFlag"));
  map->setFinishImage(imageNamed("endRouteFlag"));
  map->setLocationImage(imageNamed("ic_active_location_arrow"));
  std::vector<platform::Color> colors;
  const bool dark = map->traitCollection().isDark();
  for (const auto& color : speedGradientColors()) colors.push_back(color.resolved(dark));
  map->setGradientColors(std::move(colors));
  // The map reports the end of its loading to this delegate, and that call is what enables Share.
  // shared_from_this needs a controller already owned by a shared_ptr, so this method cannot be
  // used from a constructor.
  map->setDelegate(std::static_pointer_cast<ShareTripViewController>(shared_from_this()));
}

// Creates the layer on first use and returns the same one afterwards, so the colours, the frame
// and the insertion into the panel all concern one object. The three locations pair with the three
// colours of gradientColors; change both together.
const std::shared_ptr<platform::GradientLayer>& ShareTripViewController::gradient() {
  if (!gradient_) {
    gradient_ = platform::GradientLayer::create();
    gradient_->setLocations({0, kGradientMiddle, 1});
  }
  return gradient_;
}

// With the middle stop at 0.63, a panel 143.2 points high goes from clear to 0.85 within its first
// 90.2 points and then only to 0.9 at the bottom, which leaves the map visible at the top edge and
// the text on a nearly solid ground.
std::vector<platform::Color> ShareTripViewController::gradientColors(bool dark) {
  const platform::Color base = dark ? kDarkGradientBase : kLightGradientBase;
  return {base, base.withAlpha(0.85), base.withAlpha(0.9)};
}

// The colour returned is already resolved for one appearance, so a label given it has to be given
// a new one when the appearance changes; applyAppearance does that.
platform::Color ShareTripViewController::titleColor(bool dark) {
  return color(dark ? NamedColor::kvGray : NamedColor::kvDarkDarkGray).resolved(dark);
}

void ShareTripViewController::viewDidLoad() {
  ActionViewController::viewDidLoad();
  if (!route_) platform::fatalError("The share screen was loaded without a trip");
  // The navigation item's button keeps this closure, and the item belongs to the screen. A strong
  // reference would make the screen keep itself alive, so the closure holds a weak one and does
  // nothing once the screen is gone.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  SheetChrome::setUp(*this, localized(LocalizationKey::shareTripTitle),
                     *platform::requireOutlet(titleLabel, "titleLabel"),
                     *platform::requireOutlet(cancelButton, "cancelButton"), [weak] {
                       if (auto self = weak.lock()) {
                         static_cast<ShareTripViewController&>(*self).cancelButtonAction();
                       }
                     });
  for (const auto* label : {&distanceValueLabel, &timeValueLabel, &speedValueLabel}) {
    auto value = platform::requireOutlet(*label, "a value label");
    value->setTextColor(color(NamedColor::kvDarkBlue));
    value->setAdjustsFontSizeToFitWidth(true);  // hours in German words fit their column
  }
  auto map = platform::requireOutlet(tripMapView_, "tripMapView");
  map->mapView()->setTileSource(services_.environment.tileSource);
  map->showRoute(*route_);
  fillValues();
  platform::requireOutlet(appIcon, "appIcon")->setImage(image(ImageKeys::icAppSharing));
  auto panel = platform::requireOutlet(infoPlaceholder, "infoPlaceholder");
  auto icon = platform::requireOutlet(appIcon, "appIcon");
  // Raised above whatever else the map view contains. The icon goes last because it lies within
  // the panel's area and would otherwise be covered by it.
  map->bringSubviewToFront(panel);
  map->bringSubviewToFront(icon);
  // Index 0 puts the gradient beneath the panel's other sublayers, so the labels stay readable on
  // top of it.
  panel->layer()->insertSublayer(gradient(), std::size_t{0});
  followAppearance();
  view()->layoutIfNeeded();
  if (!services_.environment.isPhone()) addTopBorder(view(), SheetChrome::kTabletCornerRadius);
  platform::requireOutlet(shareButton, "shareButton")
      ->setTitle(localized(LocalizationKey::shareTripShareAction));
  platform::requireOutlet(distanceTitleLabel, "distanceTitleLabel")
      ->setText(localized(LocalizationKey::shareTripDistance));
  platform::requireOutlet(timeTitleLabel, "timeTitleLabel")
      ->setText(localized(LocalizationKey::shareTripTime));
  platform::requireOutlet(speedTitleLabel, "speedTitleLabel")
      ->setText(localized(LocalizationKey::shareTripMaxSpeed));
}

void ShareTripViewController::fillValues() {
  const auto units = services_.unitsProvider;
  auto valueText = [](const std::string& text) {
    return AppFormatter::valueText(text, kValueFont, kValueSize, kUnitSize);
  };
  const auto& info = route_->additionalInfo();
  platform::requireOutlet(distanceValueLabel, "distanceValueLabel")
      ->setAttributedText(valueText(units->distanceText(info.distance, 1, "")));
  platform::requireOutlet(timeValueLabel, "timeValueLabel")
      ->setAttributedText(valueText(trellium::Formatter::timeSummary(
          trellium::Formatter::Hours::always, "", route_->timeInfo()->allTime)));
  platform::requireOutlet(speedValueLabel, "speedValueLabel")
      ->setAttributedText(valueText(units->speedText(info.maxSpeed, 0, "")));
}

// Labels that no longer exist are skipped. The appearance is recorded at the end, and
// followAppearance compares against that record to avoid repeating the work.
void ShareTripViewController::applyAppearance(bool dark) {
  const platform::Color title = titleColor(dark);
  for (const auto* label : {&distanceTitleLabel, &timeTitleLabel, &speedTitleLabel}) {
    if (auto shown = label->lock()) {
      shown->setTextColor(title);
      shown->setFont(appFont("SFProDisplay-Regular", ShareTripLayout::titleFontSize));
    }
  }
  gradient()->setColors(gradientColors(dark));
  appliedDark_ = dark;
}

// The view is loaded before it is in a window, which alone gives it its appearance (a dark
// form sheet reads light until then), and taking its first window reports no change.
void ShareTripViewController::followAppearance() {
  const bool dark = view()->traitCollection().isDark();
  // Before the first application the optional is empty, which differs from both true and false, so
  // the first call applies the colours whatever the appearance is.
  if (appliedDark_ != dark) applyAppearance(dark);
}

void ShareTripViewController::traitCollectionDidChange(const platform::TraitCollection& previous) {
  ActionViewController::traitCollectionDidChange(previous);
  const platform::TraitCollection now = view()->traitCollection();
  // The layer keeps resolved colours: they are computed again for the new appearance.
  if (now.hasDifferentColorAppearance(previous)) followAppearance();
}

void ShareTripViewController::layoutSheet() {
  // Layout is the chance to pick up the appearance that came with the first window, which no trait
  // change reports. It costs one comparison when nothing has changed.
  followAppearance();
  const platform::Rect b = view()->bounds();
  const double top = SheetChrome::layOutHeader(services_.environment.idiom, b,
                                               titleLabel.lock().get(), cancelButton.lock().get());
  // The square takes the smaller of the free width and the free height, where three margins are
  // set aside: above the map, between map and button, and below the button. Phone bounds of 390 by
  // 844 give min(358, 748) = 358 and x = 16; at 390 by 400 the height decides, with min(358, 304)
  // = 304 and x = 43. Bounds too small for the button and margins give 0 rather than a negative
  // side.
  const double side = std::max(0.0, std::min(b.width() - 2 * ShareTripLayout::margin,
                                             b.height() - top - ShareTripLayout::shareButtonHeight -
                                                 3 * ShareTripLayout::margin));
  const double x = (b.width() - side) / 2;
  if (auto map = tripMapView_.lock()) {
    map->setFrame(platform::Rect::make(x, top + ShareTripLayout::margin, side, side));
    layOutPanel(map->bounds());
  }
  if (auto share = shareButton.lock()) {
    share->setFrame(platform::Rect::make(x, top + 2 * ShareTripLayout::margin + side, side,
                                         ShareTripLayout::shareButtonHeight));
  }
}

void ShareTripViewController::layOutPanel(const platform::Rect& mapBounds) {
  const double side = mapBounds.width();
  auto panel = infoPlaceholder.lock();
  if (!panel) return;
  const platform::Rect panelFrame =
      platform::Rect::make(0, side * ShareTripLayout::panelTop, side,
                           mapBounds.height() - side * ShareTripLayout::panelTop);
  panel->setFrame(panelFrame);
  // A sublayer does not take the panel's size by itself, so its frame is set whenever the panel's
  // is. The panel's bounds are used, not its frame, as the layer sits inside the panel.
  if (gradient_) gradient_->setFrame(panel->bounds());
  const double iconSide = side * ShareTripLayout::iconSide;
  if (auto icon = appIcon.lock()) {
    icon->setFrame(platform::Rect::make(side - ShareTripLayout::margin - iconSide,
                                        panelFrame.maxY() - ShareTripLayout::margin - iconSide,
                                        iconSide, iconSide));
  }
  // With a side of 358 the three columns share 265.14 points, 88.38 each. They start at 8 and end
  // at 273.14, half a margin short of the icon.
  const double columnsWidth = side - 2 * ShareTripLayout::margin - iconSide;
  const double columnWidth = columnsWidth / 3;
  // The titles and values stand level with the icon's centre.
  const double titleY = panelFrame.height() - ShareTripLayout::margin - iconSide / 2 -
                        (ShareTripLayout::titleHeight + ShareTripLayout::valueHeight) / 2;
  const std::weak_ptr<platform::Label>* columns[][2] = {{&distanceTitleLabel, &distanceValueLabel},
                                                        {&timeTitleLabel, &timeValueLabel},
                                                        {&speedTitleLabel, &speedValueLabel}};
  for (int i = 0; i < 3; ++i) {
    const double columnX = ShareTripLayout::margin / 2 + i * columnWidth;
    if (auto title = columns[i][0]->lock()) {
      title->setFrame(
          platform::Rect::make(columnX, titleY, columnWidth, ShareTripLayout::titleHeight));
    }
    if (auto value = columns[i][1]->lock()) {
      value->setFrame(platform::Rect::make(columnX, titleY + ShareTripLayout::titleHeight,
                                           columnWidth, ShareTripLayout::valueHeight));
    }
  }
}

void ShareTripViewController::cancelButtonAction() {
  if (onClose) onClose();
}

void ShareTripViewController::didFinishLoading() {
  if (auto share = shareButton.lock()) {
    share->setEnabled(true);
    share->setAlpha(1);
  }
}

// The side in points is divided by the scale so that the pixels stay the same: 320 points at scale
// 2 and about 213.3 at scale 3 both make 640. Without a map the result is null.
std::shared_ptr<const platform::Image> ShareTripViewController::renderPicture() const {
  auto map = tripMapView_.lock();
  if (!map) return nullptr;
  const double scale = services_.environment.screen->scale();
  const double side = kPicturePixels / scale;
  platform::ImageContext canvas(platform::Size{side, side}, scale);
  platform::Renderer::drawHierarchy(*map, platform::Rect::make(0, 0, side, side), canvas.context());
  return canvas.makeImage();
}

void ShareTripViewController::shareButtonAction() {
  const auto& saved = services_.routesService->routes();
  // Trips are matched by identifier, so a different object for the same trip still counts as
  // saved. Null entries in the list are passed over.
  const bool stillSaved =
      std::any_of(saved.begin(), saved.end(), [&](const trellium::RoutePtr& route) {
        return route && route->routeID() == route_->routeID();
      });
  if (!stillSaved) {
    services_.log->write(trellium::LogPriority::warning, "The share screen shared nothing: route " +
                                                             std::to_string(route_->routeID()) +
                                                             " is no longer saved");
    return;
  }
  // The text and the picture come from this screen's own route, not from the entry found in the
  // saved list. The subject also serves as the title of the image's preview.
  const auto share = RouteShareHelper(services_.unitsProvider).shareContent(*route_);
  ShareContent content;
  content.subject = share.subject;
  content.items = {
      std::make_shared<ImageActivityItemSource>(renderPicture(), share.subject),
      std::make_shared<TextActivityItemSource>(
          share.text, std::vector<std::string>{std::string(platform::ActivityType::saveToFiles)})};
  content.excludedActivityTypes = ShareContent::standardExcludedActivityTypes();
  content.permittedArrowDirections = platform::PopoverArrowDirection::any;
  // The sheet's completion can arrive after the screen has gone, so it holds the screen weakly and
  // is then ignored.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  presentShareSheet(content, shareButton.lock(),
                    [weak](const std::optional<std::string>& activityType) {
                      if (auto self = weak.lock()) {
                        static_cast<ShareTripViewController&>(*self).finishSharing(activityType);
                      }
                    });
  services_.analytics->logShareTrip();
}

void ShareTripViewController::finishSharing(const std::optional<std::string>& activityType) {
  // An empty activity type also differs from the photo library's, so a completion that names no
  // activity closes the screen at once.
  if (activityType != platform::ActivityType::saveToCameraRoll) {
    cancelButtonAction();
    return;
  }
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // After a save to the photo library the screen stays until OK is tapped; closing it earlier
  // would take away the screen that presents the alert.
  presentAlert(*this, localized(LocalizationKey::alertSuccess),
               localized(LocalizationKey::alertSavedPhoto), platform::AlertControllerStyle::alert,
               {platform::AlertAction::create(
                   localized(LocalizationKey::actionOK), platform::AlertActionStyle::defaultStyle,
                   [weak](platform::AlertAction&) {
                     if (auto self = weak.lock()) {
                       static_cast<ShareTripViewController&>(*self).cancelButtonAction();
                     }
                   })});
}

}  // namespace korvane
