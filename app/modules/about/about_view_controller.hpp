#pragma once

// AboutViewController: the About list, reached from the settings. It only shows the rows and
// reports a tapped one through onHandle; what a row does is the settings coordinator's.
// Its data source is made the first time the screen is about to appear and lives as long as
// the screen; each appearance rebuilds the rows.

#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/base_controller.hpp"
#include "app/kit/operator_data.hpp"
#include "app/modules/about/about_operator.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

class AboutViewController : public BaseController {
 public:
  static constexpr std::string_view typeName = "AboutViewController";
  /// Adds the scene to the app bundle's storyboards (AppDelegate::registerWith() calls it, through
  /// registerModuleScenes()).
  static void registerScene();

  /// The screen from the "Settings" storyboard, shown in `environment`, with its row handler.
  static std::shared_ptr<AboutViewController> make(ScreenEnvironment environment,
                                                   std::function<void(AboutOption)> onHandle);

  const ScreenEnvironment& environment() const override { return environment_; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotate() const override { return false; }
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::InterfaceOrientationMask::portrait();
  }

  const AboutLayout& layout() const { return layout_; }
  const std::shared_ptr<IDataSource>& dataSource() const { return dataSource_; }

  std::shared_ptr<platform::TableView> tableView;  // strong outlet
  std::function<void(AboutOption)> onHandle;

 private:
  ScreenEnvironment environment_;
  AboutLayout layout_;
  std::shared_ptr<IDataSource> dataSource_;
};

}  // namespace korvane
