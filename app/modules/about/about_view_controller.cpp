/*
 * Sets up and feeds the About table. make() stores the environment and the handler, viewDidLoad()
 * derives the layout from that environment, and viewWillAppear() builds the data source from that
 * layout, so the three have to run in this order. A tapped row travels from the data source
 * through a weakly bound closure to onHandle.
 */
#include "app/modules/about/about_view_controller.hpp"

#include "app/kit/common_constants.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/settings_table_scene.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/table_data_source.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/navigation_item.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

std::shared_ptr<AboutViewController> AboutViewController::make(
    ScreenEnvironment environment, std::function<void(AboutOption)> onHandle) {
  // The idiom is read here because the environment is moved into the screen right after.
  auto screen =
      instantiateByTypeName<AboutViewController>(Storyboards::settings(environment.idiom));
  screen->environment_ = std::move(environment);
  screen->onHandle = std::move(onHandle);
  return screen;
}

void AboutViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  layout_ = AboutLayout::make(environment_.isPhone());
  setTitle(localized(LocalizationKey::aboutTitle));
  auto& table = platform::requireOutlet(tableView, "tableView");
  // A hairline footer keeps the table from drawing empty rows below the last one.
  table.setTableFooterView(platform::View::create(platform::Rect::make(0, 0, 0, 1)));
  table.setAlwaysBounceVertical(true);
  // The inset is read, changed and written back so that the other three edges keep the values the
  // table already has.
  platform::EdgeInsets inset = table.contentInset();
  inset.bottom = layout_.bottomContentInset;
  table.setContentInset(inset);
  table.setSectionHeaderTopPadding(0);
}

void AboutViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  // Back from what a row opened (the support mail, a page), the row no longer stands selected.
  auto& table = platform::requireOutlet(tableView, "tableView");
  if (const auto selected = table.indexPathForSelectedRow()) table.deselectRow(*selected, animated);
  navigationItem()->setLargeTitleDisplayMode(
      platform::NavigationItem::LargeTitleDisplayMode::never);
  // Only the first appearance gets in here; later ones keep the source with its handler and go
  // straight to the reload.
  if (!dataSource_) {
    auto source = TableDataSource<AboutOption>::create(
        platform::requireOutlet(std::weak_ptr<platform::TableView>(tableView), "tableView"),
        std::make_shared<AboutOperator>(CommonConstants::appVersionText(), layout_.rowHeight),
        layout_.topSectionOffset, layout_.defaultSectionsOffset, environment_.idiom);
    // The screen owns the source and the source holds this closure, so a strong capture would form
    // a cycle and keep the screen alive.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    source->setOnOptionSelected([weak](const AboutOption& option) {
      auto self = weak.lock();
      if (!self) return;
      // The weak pointer was taken from this very object, so the downcast names its real type.
      auto& screen = static_cast<AboutViewController&>(*self);
      if (screen.onHandle) screen.onHandle(option);
    });
    dataSource_ = source;
  }
  dataSource_->reload();
}

void AboutViewController::registerScene() {
  addSettingsTableScene<AboutViewController>("Settings");
}

}  // namespace korvane
