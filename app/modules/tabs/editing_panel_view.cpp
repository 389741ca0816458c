/*
 * Lays two buttons side by side and forwards their taps to a weakly held delegate; a tap with no
 * living delegate is dropped. The constructor only makes the buttons, while create() titles, wires
 * and adds them, so a panel made by the constructor alone neither shows them nor reports taps.
 */
#include "app/modules/tabs/editing_panel_view.hpp"

#include "platform/foundation/localization.hpp"
#include "platform/ui/control.hpp"

namespace korvane {

EditingPanelView::EditingPanelView()
    : exportButton(std::make_shared<platform::Button>()),
      deleteButton(std::make_shared<platform::Button>()) {}

std::shared_ptr<EditingPanelView> EditingPanelView::create() {
  auto panel = std::make_shared<EditingPanelView>();
  panel->setBackgroundColor(platform::Color::rgb(28, 28, 30));
  panel->exportButton->setTitle(platform::localizedString("Action__Export"));
  panel->deleteButton->setTitle(platform::localizedString("Action__Delete"));
  // The panel owns the buttons and they keep their actions, so a strong capture would form a
  // cycle.
  std::weak_ptr<EditingPanelView> weak = panel;
  panel->exportButton->addAction(
      [weak](platform::Control&) {
        if (auto p = weak.lock(); p && p->delegate()) p->delegate()->editingPanelDidTapExport();
      },
      platform::ControlEvent::touchUpInside, "exportAction:");
  panel->deleteButton->addAction(
      [weak](platform::Control&) {
        if (auto p = weak.lock(); p && p->delegate()) p->delegate()->editingPanelDidTapDelete();
      },
      platform::ControlEvent::touchUpInside, "deleteAction:");
  panel->addSubview(panel->exportButton);
  panel->addSubview(panel->deleteButton);
  return panel;
}

void EditingPanelView::layoutSubviews() {
  View::layoutSubviews();
  const platform::Rect b = bounds();
  // On a panel 320 wide, export covers 0 to 160 and delete 160 to 320.
  exportButton->setFrame(platform::Rect::make(0, 0, b.width() / 2, b.height()));
  deleteButton->setFrame(platform::Rect::make(b.width() / 2, 0, b.width() / 2, b.height()));
}

}  // namespace korvane
