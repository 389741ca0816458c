#pragma once

// ExportListViewController: what the trip export and report screens share: a title and a
// one-section table of choices, a Cancel button, the loading indicator while a file is being
// written, and the share sheet for the written file.
//
// States (the subclasses move between them):
//   idle --choice--> working (startLoading(): indicator spinning, touches off)
//   working --failure--> idle (stopLoading())
//   working --success--> sharing (stopLoading(), shareFile())
//   sharing --completed activity--> closed (onClose); sharing --cancelled--> idle
// While working, a second choice cannot arrive: the view ignores touches, and a sheet already up
// refuses another presentation (the view layer logs it).
//
// The scene (registerListScene) is the same for both: the table under the sheet's chrome
// (SheetChrome: the navigation bar on a phone, a header row on a tablet).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/kit/action_view_controller.hpp"
#include "app/kit/loading_controllable.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/operator_data.hpp"
#include "app/kit/table_data_source.hpp"
#include "app/modules/export/activity_sharable.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

class ExportListViewController : public ActionViewController,
                                 public ActivitySharable,
                                 public LoadingControllable {
 public:
  static constexpr double kRowHeight = 44;       // points
  static constexpr double kPhoneTopOffset = 24;  // points above the first row

  /// Registers the scene of `identifier` in the "TripLog" storyboard, made with `make`.
  static void registerListScene(std::string_view identifier,
                                std::function<std::shared_ptr<ExportListViewController>()> make);

  /// The sheet's environment (the subclass's services hold it).
  const ScreenEnvironment& environment() const override = 0;
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override;
  void layoutSheet() override;

  /// Cancel: asks the coordinator to close the screen.
  void cancelButtonAction();
  const std::shared_ptr<IDataSource>& dataSource() const { return optionsSource_; }

  // Outlets.
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::TableView> tableView;
  std::weak_ptr<platform::Button> cancelButton;  // the tablet's header

  std::function<void()> onClose;

 protected:
  /// Title, navigation item, table decoration and the tablet's border (from viewDidLoad).
  void setUpList(LocalizationKey title);
  /// The tapped row's cell, which anchors the sheet's popover on a tablet; none on a phone.
  std::shared_ptr<platform::View> selectedCellAnchor() const;
  /// Shares `file` with `text` (withheld from saving to Files) under `subject`, the popover's
  /// arrow pointing up from `anchor`; a completed activity closes the screen.
  void shareFile(const std::string& subject, const std::filesystem::path& file,
                 const std::string& text, const std::shared_ptr<platform::View>& anchor);
  /// Top section offset of the list: 24 points on a phone, none on a tablet.
  double topSectionOffset() const;
  /// The table's data source over `op`, made on the first call and reloaded on every call; a
  /// selected row goes to `choose` of the screen while it lives.
  template <typename Screen, typename Option>
  void reloadOptions(std::shared_ptr<IOperator<Option>> op, void (Screen::*choose)(const Option&)) {
    if (!optionsSource_) {
      auto source = TableDataSource<Option>::create(platform::requireOutlet(tableView, "tableView"),
                                                    std::move(op), topSectionOffset(), 0,
                                                    environment().idiom);
      std::weak_ptr<platform::ViewController> weak = weak_from_this();
      source->setOnOptionSelected([weak, choose](const Option& option) {
        if (auto self = weak.lock()) (static_cast<Screen&>(*self).*choose)(option);
      });
      optionsSource_ = source;
    }
    optionsSource_->reload();
  }

  platform::ViewController& sharingScreen() override { return *this; }
  std::shared_ptr<platform::View> loadingHostView() override { return view(); }

 private:
  std::shared_ptr<IDataSource> optionsSource_;
};

}  // namespace korvane
