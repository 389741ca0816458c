#pragma once

// OrientationSettingsViewController: the orientation-lock choice, pushed from the main settings.
// A new choice is stored and the check mark moves; on a tablet the lock is applied at once
// through the application delegate (a phone's screens read the stored lock themselves).

#include <memory>
#include <string_view>

#include "app/core/settings_types.hpp"
#include "app/kit/base_controller.hpp"
#include "app/kit/operator_data.hpp"
#include "app/kit/screen_environment.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

class IUserSettings;

/// Sizes of the orientation-lock screen (points), and whether it applies the lock itself.
struct OrientationSettingsLayout {
  double rowHeight = 44;
  double topSectionOffset = 24;
  double defaultSectionsOffset = 0;
  bool appliesLock = false;

  static OrientationSettingsLayout make(bool phone);
};

class OrientationSettingsViewController : public BaseController {
 public:
  static constexpr std::string_view typeName = "OrientationSettingsViewController";
  /// Adds the scene to the app bundle's "Settings" storyboard.
  static void registerScene();

  /// The screen from the "Settings" storyboard.
  /// `settings` holds the lock it shows and stores; `environment` is where a tablet applies it.
  static std::shared_ptr<OrientationSettingsViewController> make(
      std::shared_ptr<IUserSettings> settings, ScreenEnvironment environment);

  const ScreenEnvironment& environment() const override { return environment_; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  /// A row was chosen: the same lock again does nothing; another is stored and shown (and, on
  /// a tablet, applied).
  void choose(OrientationLockType lock);

  const OrientationSettingsLayout& layout() const { return layout_; }
  const std::shared_ptr<IDataSource>& dataSource() const { return dataSource_; }

  std::shared_ptr<platform::TableView> tableView;  // strong outlet

 private:
  std::shared_ptr<IUserSettings> settings_;
  ScreenEnvironment environment_;
  OrientationSettingsLayout layout_;
  std::shared_ptr<IDataSource> dataSource_;
};

}  // namespace korvane
