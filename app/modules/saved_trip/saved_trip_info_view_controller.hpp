#pragma once

// SavedTripInfoViewController: the screen a tap on a trip in the trip log opens: the trip's name
// and eight summary values (from the header at once, again from the stored trip once read),
// a more menu (rename, share, export, delete) and, on the phone, the way to the trip's map and
// graphs. The tablet uses it through SavedTripInfoPadViewController, which adds the map and the
// graph; the branches that differ by device are marked below.
//
// Invariants:
//  1. Every hook gets the displayed route (the stored trip once read), except delete, which
//     removes the header the screen was opened with (both carry the same routeID).
//  2. The rename field keeps the trip name's limit (TripNameLimit::allowsEdit): an edit that
//     would pass it, typed or pasted, is refused whole; nothing is cut.
//  3. The four hooks must be set before they are used (the coordinator sets them); a missing
//     one stops the program.
// The account-status answer is moved to the main queue before the alert.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/kit/data_view_cell.hpp"
#include "app/modules/saved_trip/saved_trip_view_controller.hpp"
#include "app/storage/trip_name_limit.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_field.hpp"

namespace korvane {

class SavedTripInfoViewController : public SavedTripViewController,
                                    public platform::TextFieldDelegate {
 public:
  static constexpr std::string_view typeName = "SavedTripInfoViewController";
  static constexpr std::string_view kValueFont = "HelveticaNeueLTPro-Bd";
  // Accessibility identifiers of the map-and-graphs and more buttons (the host taps them by).
  static constexpr std::string_view kMapAndGraphsButton = "savedTrip.mapAndGraphs";
  static constexpr std::string_view kMoreButton = "savedTrip.more";

  /// Adds the phone scene to the "TripLog" storyboard.
  static void registerScene();
  /// The screen of the installed device's "TripLog" storyboard (the tablet's subclass there).
  static std::shared_ptr<SavedTripInfoViewController> make(SavedTripServices services);

  using RouteHook = std::function<void(const trellium::RoutePtr&)>;
  std::function<void()> onClose;
  RouteHook onMapAndGraphs;
  RouteHook onShare;
  RouteHook onExport;

  // Outlets.
  std::weak_ptr<platform::Label> titleNameLabel;
  std::weak_ptr<DataViewCell> allTimeCell;
  std::weak_ptr<DataViewCell> distanceCell;
  std::weak_ptr<DataViewCell> travelTimeCell;
  std::weak_ptr<DataViewCell> stoppedTimeCell;
  std::weak_ptr<DataViewCell> maxAltitudeCell;
  std::weak_ptr<DataViewCell> avgAltitudeCell;
  std::weak_ptr<DataViewCell> maxSpeedCell;
  std::weak_ptr<DataViewCell> avgSpeedCell;
  std::weak_ptr<platform::Button> mapAndGraphsButton;

  /// Renders the trip's preview when the saved-routes service has none cached.
  virtual void ensurePreview();
  virtual void setTitles();
  virtual void showValues(const trellium::Route& route);
  virtual void showMoreMenu();
  virtual void showRenameAlert();
  virtual void openMapAndGraphs();
  /// Removes the header the screen was opened with, then closes the screen.
  virtual void deleteTrip();
  /// The delete confirmation, worded by whether the cloud account is unavailable.
  void showDeleteAlert(bool accountUnavailable);
  /// Asks the account status, then shows the delete confirmation.
  void confirmDelete();
  /// Takes a new name: empty means the default title; anything else as typed.
  void rename(const std::string& typed);

  void routeDidLoad() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void moreButtonAction() { showMoreMenu(); }
  void mapAndGraphsButtonAction() { openMapAndGraphs(); }

  // The rename field's delegate (invariant 2).
  bool shouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                              const std::string& replacement) override;

 protected:
  /// Calls `hook` with the displayed route; a missing hook stops the program.
  void callRouteHook(const RouteHook& hook, std::string_view name) const;
};

}  // namespace korvane
