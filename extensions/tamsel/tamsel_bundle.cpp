/*
 * Supplies what the Today widget needs before it can show anything: its layout builder, its cell
 * nib and its texts. Registration stores the builder under a name; the controller's loadView()
 * later instantiates that name, which runs the builder with the controller as owner.
 * registerTamselNibs() therefore has to run before the view is loaded.
 */
#include "extensions/tamsel/tamsel_bundle.hpp"

#include "extensions/tamsel/widget_info_table_cell.hpp"
#include "extensions/tamsel/widget_view_controller.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/resources.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"

namespace korvane {

namespace {

/// The widget's layout: a clear root view holding the table over its whole area, with a tap
/// recogniser on the root that runs the owner's viewTapAction.
std::vector<std::shared_ptr<platform::View>> buildWidgetLayout(const platform::NibOwner& owner) {
  auto& controller = owner.as<WidgetViewController>();
  // The height comes to 106 points: three rows of 35 and 1 for the footer. The width of 320 is a
  // starting value, as the table's mask lets it follow the root's size.
  auto root =
      platform::View::create(platform::Rect::make(0, 0, 320, WidgetViewController::kLayoutHeight));
  root->setBackgroundColor(platform::Color::clear());
  auto table = std::make_shared<platform::TableView>(root->bounds());
  table->setBackgroundColor(platform::Color::clear());
  table->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                             platform::AutoresizingMask::flexibleHeight);
  root->addSubview(table);
  // The controller holds the root view, which holds the recogniser; a strong capture here would
  // close that ring and keep all of them alive.
  auto tap = std::make_shared<platform::TapGestureRecognizer>(
      [weak = std::weak_ptr<WidgetViewController>(std::static_pointer_cast<WidgetViewController>(
           controller.shared_from_this()))](platform::GestureRecognizer&) {
        if (const auto widget = weak.lock()) widget->viewTapAction();
      });
  tap->setCancelsTouchesInView(false);
  root->addGestureRecognizer(tap);
  // The controller keeps the table weakly, so the table must stay in the root's hierarchy to
  // outlive this function.
  controller.setTableView(table);
  return {root};
}

}  // namespace

void registerTamselNibs() {
  platform::NibRegistry::main().add("WidgetViewController", buildWidgetLayout);
  WidgetInfoTableCell::registerNib();
}

std::shared_ptr<const platform::LocalizationTable> loadTamselTexts() {
  const auto file = platform::resourcesDirectory() / "tamsel" / "localizable.json";
  auto table = platform::LocalizationTable::load(file);
  if (!table) platform::fatalError("The Today widget's texts cannot be read: " + table.error());
  return std::make_shared<const platform::LocalizationTable>(std::move(table).value());
}

}  // namespace korvane
