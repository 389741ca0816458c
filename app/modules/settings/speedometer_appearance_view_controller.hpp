#pragma once

// SpeedometerAppearanceViewController: the sheet on which the user picks the analog or digital
// speedometer and, for that kind, its markers, digital speed, decimal point, odometer and dial
// scale. Every choice is stored at once, the rows are rebuilt from the settings, and an empty
// value is published on the opening screen's observer so the speedometer behind redraws.
//
// Invariants:
//   1. The rows always show what the settings hold: they are rebuilt on every appearance and
//      after every stored choice.
//   2. Each stored choice publishes exactly one update; a choice that stores nothing (an
//      unselected odometer mode) publishes none.

#include <functional>
#include <memory>
#include <string_view>

#include "app/core/observable.hpp"
#include "app/kit/action_view_controller.hpp"
#include "app/kit/operator_data.hpp"
#include "app/storage/speedometer_appearance_option.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/table_view.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class IUserSettings;

/// What the appearance sheet reads and writes: the speedometer settings, and the units its
/// pictures and scales are in.
struct SpeedometerAppearanceServices {
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  /// The device the sheet is shown on and sized for.
  ScreenEnvironment environment;
};

class SpeedometerAppearanceViewController : public ActionViewController {
 public:
  static constexpr std::string_view typeName = "SpeedometerAppearanceViewController";
  static constexpr double kDefaultSectionsOffset = 18;  // points
  static constexpr double kTopSectionOffset = 0;        // points
  static constexpr double kHeaderHeight = 56;           // points

  /// Adds the scene to the app bundle's "Controls" storyboard.
  static void registerScene();

  /// The sheet from the "Controls" storyboard; `updateObserver` is the opening screen's.
  static std::shared_ptr<SpeedometerAppearanceViewController> make(
      SpeedometerAppearanceServices services, std::shared_ptr<SignalObservable> updateObserver,
      std::function<void()> onClose);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  platform::Size preferredContentSize() const override;
  void viewWillAppear(bool animated) override;
  void layoutSheet() override;
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;
  platform::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::StatusBarStyle::lightContent;
  }

  /// The close button's action.
  void closeButtonAction();
  /// Where the data source's selection and the cells' controls end.
  void handle(const SpeedometerAppearanceOption& option);

  const std::shared_ptr<IDataSource>& dataSource() const { return dataSource_; }

  // Outlets.
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::View> headerView;
  std::shared_ptr<platform::TableView> tableView;
  std::shared_ptr<platform::Button> closeButton;

  std::shared_ptr<SignalObservable> updateObserver;
  std::function<void()> onClose;

 private:
  // A button's title takes a plain colour: the title's, for the appearance the sheet is shown in.
  void applyCloseTitleColor();
  /// Rebuilds the rows from the settings (invariant 1).
  void refresh();
  /// Stores the odometer mode of the speedometer kind on show.
  void setOdometerType(OdometerType type);

  SpeedometerAppearanceServices services_;
  std::shared_ptr<IDataSource> dataSource_;
};

}  // namespace korvane
