/*
 * Runs through the app's screen and view classes once, calling the static registration function of
 * each. The work goes in three stages: the interface kit's nibs through one call, then the scenes
 * through registerScene(), then the nibs of the modules' views through registerNib(). No state is
 * kept here and no result comes back; what the calls leave behind lies in the registries they
 * write to. Loading a screen or view comes later and relies on this run having finished.
 */
#include "app/modules/module_scenes.hpp"

#include "app/kit/kit_nibs.hpp"
#include "app/modules/about/about_view_controller.hpp"
#include "app/modules/active_trip/pad/trip_data_view.hpp"
#include "app/modules/active_trip/pad/trip_speedometer_view.hpp"
#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "app/modules/active_trip/phone/active_route_data_view_controller.hpp"
#include "app/modules/active_trip/phone/bottom_panel.hpp"
#include "app/modules/active_trip/phone/gps_signal_status_popup_view_controller.hpp"
#include "app/modules/active_trip/phone/hud_view_controller.hpp"
#include "app/modules/active_trip/phone/paused_data_view.hpp"
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"
#include "app/modules/active_trip/phone/speedometer_view_controller.hpp"
#include "app/modules/export/export_report_view_controller.hpp"
#include "app/modules/export/export_trip_view_controller.hpp"
#include "app/modules/export/share_trip_view_controller.hpp"
#include "app/modules/gps_signal/gps_signal_level_view.hpp"
#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "app/modules/launch/launch_view_controller.hpp"
#include "app/modules/launch/welcome_view_controller.hpp"
#include "app/modules/maps/map_settings_popup_view_controller.hpp"
#include "app/modules/maps/map_settings_view_controller.hpp"
#include "app/modules/maps/map_view_controller.hpp"
#include "app/modules/saved_trip/location_description_view.hpp"
#include "app/modules/saved_trip/map_control_view.hpp"
#include "app/modules/saved_trip/picker_graph_view.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/saved_trip/trip_graph_container.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_controller.hpp"
#include "app/modules/settings/main_settings_view_controller.hpp"
#include "app/modules/settings/orientation_settings_view_controller.hpp"
#include "app/modules/settings/speedometer_appearance_view_controller.hpp"
#include "app/modules/settings/switch_speedometer_cell.hpp"
#include "app/modules/speedometer/analog_speedometer_scale_view.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "app/modules/speedometer/odometer_view.hpp"
#include "app/modules/tabs/tabs_view_container.hpp"
#include "app/modules/trip_log/editing_panel_view.hpp"
#include "app/modules/trip_log/info_collection_cell.hpp"
#include "app/modules/trip_log/statistics_collection_cell.hpp"
#include "app/modules/trip_log/statistics_info_view_controller.hpp"
#include "app/modules/trip_log/trip_log_collection_cell.hpp"
#include "app/modules/trip_log/trip_log_view_controller.hpp"

namespace korvane {

// The list is kept by hand and nothing checks that it is complete: a class left out still
// compiles, and its scene or nib is simply not registered by this function. Removing a screen
// means removing both its call and its include.
void registerModuleScenes() {
  // One call stands for the whole kit; the classes named one by one below all come from
  // app/modules.
  registerKitNibs();
  // Scenes, by storyboard.
  LaunchViewController::registerScene();
  WelcomeViewController::registerScene();
  TabsViewContainer::registerScene();
  PausedTripPulleyViewController::registerScene();
  ActiveRouteDataViewController::registerScene();
  SpeedometerViewController::registerScene();
  TripViewController::registerScene();
  HUDViewController::registerScene();
  GPSSignalStatusPopupViewController::registerScene();
  AboutViewController::registerScene();
  MainSettingsViewController::registerScene();
  OrientationSettingsViewController::registerScene();
  SpeedometerAppearanceViewController::registerScene();
  GPSSignalStatusViewController::registerScene();
  MapViewController::registerScene();
  MapSettingsViewController::registerScene();
  MapSettingsPopupViewController::registerScene();
  TripLogViewController::registerScene();
  StatisticsInfoViewController::registerScene();
  // No header named after this class is included above, so its declaration arrives through one of
  // the other headers. Check this line before dropping an include that seems to serve another
  // class only.
  SavedTripInfoViewController::registerScene();
  SavedTripInfoPadViewController::registerScene();
  TripMapAndGraphsViewController::registerScene();
  ExportTripViewController::registerScene();
  ExportReportViewController::registerScene();
  ShareTripViewController::registerScene();
  // Nibs of the screens' views.
  BottomPanel::registerNib();
  PausedDataView::registerNib();
  GPSSignalLevelView::registerNib();
  AnalogSpeedometerScaleView::registerNib();
  OdometerView::registerNib();
  AnalogSpeedometerView::registerNib();
  DigitalSpeedometerView::registerNib();
  TripSpeedometerView::registerNib();
  TripDataView::registerNib();
  PickerGraphView::registerNib();
  // Registration only stores a builder under the view's type name. The builder creates the three
  // cells when a nib is loaded for an owner, so no view exists yet after this call.
  LocationDescriptionView::registerNib();
  TripGraphContainer::registerNib();
  // As with the location view, the map, its buttons and their icons are made inside the stored
  // builder. The icon lookups therefore happen when the nib is loaded, not here.
  MapControlView::registerNib();
  SwitchSpeedometerCell::registerNib();
  EditingPanelView::registerNib();
  StatisticsCollectionCell::registerNib();
  TripLogCollectionCell::registerNib();
  InfoCollectionCell::registerNib();
}

}  // namespace korvane
