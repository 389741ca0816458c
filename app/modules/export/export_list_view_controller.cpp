/*
 * Supplies the view, layout, closing and sharing that a screen with a list of export choices
 * builds on. The scene's loader creates the subviews and hands them to weak outlets; setUpList
 * then decorates them and wires the Cancel action, and layoutSheet places them. A subclass fills
 * the table through reloadOptions and calls shareFile once it has a written file. Cancel and a
 * completed share both end in cancelButtonAction, which leaves the closing itself to onClose.
 */
#include "app/modules/export/export_list_view_controller.hpp"

#include "app/kit/storyboards.hpp"
#include "app/modules/export/sheet_chrome.hpp"
#include "app/modules/export/text_activity_item_source.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

void ExportListViewController::registerListScene(
    std::string_view identifier, std::function<std::shared_ptr<ExportListViewController>()> make) {
  addSceneToBothVariants("TripLog", std::string(identifier), [make] {
    platform::Scene scene;
    scene.controller = make();
    scene.loadView = [](platform::ViewController& controller) {
      // The cast is unchecked; it holds because `make` can only return an
      // ExportListViewController.
      auto& screen = static_cast<ExportListViewController&>(controller);
      auto root = platform::View::create(platform::Rect::make(0, 0, 390, 844));
      root->setBackgroundColor(SheetChrome::background);
      auto title = SheetChrome::makeTitleLabel();
      auto cancel = SheetChrome::makeCancelButton();
      cancel->addTarget(screen, &ExportListViewController::cancelButtonAction,
                        platform::ControlEvent::touchUpInside, "cancelButtonAction:");
      auto table = std::make_shared<platform::TableView>(root->bounds(),
                                                         platform::TableView::Style::grouped);
      table->setBackgroundColor(SheetChrome::background);
      // The outlets are weak, so the root's subviews are what stays alive once these locals go.
      // The table fills the whole root and comes first, which puts the title and the button above
      // it.
      root->addSubviews({table, title, cancel});
      screen.titleLabel = title;
      screen.cancelButton = cancel;
      screen.tableView = table;
      screen.setView(root);
    };
    return scene;
  });
}

platform::InterfaceOrientationMask ExportListViewController::supportedInterfaceOrientations()
    const {
  return platform::InterfaceOrientationMask::portrait();
}

double ExportListViewController::topSectionOffset() const {
  return environment().isPhone() ? kPhoneTopOffset : 0;
}

// The outlets exist only once the scene's loadView has run, and requireOutlet insists on them, so
// this cannot be called earlier. The environment has to be in place by then too, since it decides
// whether the border is added.
void ExportListViewController::setUpList(LocalizationKey titleKey) {
  // The weak capture keeps the Cancel callback from prolonging the screen's life; once the screen
  // has gone, the callback does nothing.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  SheetChrome::setUp(*this, localized(titleKey), *platform::requireOutlet(titleLabel, "titleLabel"),
                     *platform::requireOutlet(cancelButton, "cancelButton"), [weak] {
                       if (auto self = weak.lock()) {
                         static_cast<ExportListViewController&>(*self).cancelButtonAction();
                       }
                     });

  auto table = platform::requireOutlet(tableView, "tableView");
  table->setTableFooterView(platform::View::create(platform::Rect::make(0, 0, 0, 1)));
  table->setTableHeaderView(platform::View::create(platform::Rect::make(0, 0, 0, 1)));
  table->setSectionHeaderTopPadding(0);
  if (!environment().isPhone()) addTopBorder(view(), SheetChrome::kTabletCornerRadius);
}

void ExportListViewController::layoutSheet() {
  const platform::Rect b = view()->bounds();
  // The result is the y at which the table starts: in bounds of 390 by 844, a top of 56 gives the
  // table y 56 and height 788. The locked outlets are temporaries that live until the call
  // returns, so the raw pointers stay valid during it; a vanished outlet is passed as null.
  const double top = SheetChrome::layOutHeader(environment().idiom, b, titleLabel.lock().get(),
                                               cancelButton.lock().get());
  if (auto table = tableView.lock()) {
    table->setFrame(platform::Rect::make(0, top, b.width(), b.height() - top));
  }
}

void ExportListViewController::cancelButtonAction() {
  if (onClose) onClose();
}

std::shared_ptr<platform::View> ExportListViewController::selectedCellAnchor() const {
  if (environment().isPhone()) return nullptr;
  auto table = tableView.lock();
  if (!table) return nullptr;
  // With no row selected the result is null, and shareFile then presents the sheet without a
  // source view.
  const auto selected = table->indexPathForSelectedRow();
  return selected ? table->cellForRow(*selected) : nullptr;
}

void ExportListViewController::shareFile(const std::string& subject,
                                         const std::filesystem::path& file, const std::string& text,
                                         const std::shared_ptr<platform::View>& anchor) {
  ShareContent content;
  content.subject = subject;
  // The text item is given the type it is withheld from, so saving to Files concerns the written
  // file alone.
  content.items = {
      platform::ActivityValue{platform::SharedFile{file}},
      std::make_shared<TextActivityItemSource>(
          text, std::vector<std::string>{std::string(platform::ActivityType::saveToFiles)})};
  content.excludedActivityTypes = ShareContent::standardExcludedActivityTypes();
  content.permittedArrowDirections = platform::PopoverArrowDirection::up;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // Runs only for a completed activity, so cancelling the sheet leaves the list open for another
  // choice.
  presentShareSheet(content, anchor, [weak](const std::optional<std::string>&) {
    if (auto self = weak.lock()) static_cast<ExportListViewController&>(*self).cancelButtonAction();
  });
}

}  // namespace korvane
