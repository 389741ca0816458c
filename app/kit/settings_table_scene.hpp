#pragma once

// The scene of a settings list: the screen's view is a black grouped table that fills it,
// connected to the screen's `tableView` outlet.

#include <memory>
#include <string>

#include "platform/ui/storyboard.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

template <typename Screen>
void addSettingsTableScene(const std::string& storyboard) {
  platform::StoryboardRegistry::main().add(storyboard, std::string(Screen::typeName), [] {
    platform::Scene scene;
    scene.controller = std::make_shared<Screen>();
    scene.loadView = [](platform::ViewController& controller) {
      auto& screen = static_cast<Screen&>(controller);
      auto root = platform::View::create(platform::Rect::make(0, 0, 390, 844));
      auto table = std::make_shared<platform::TableView>(root->bounds(),
                                                         platform::TableView::Style::grouped);
      table->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                 platform::AutoresizingMask::flexibleHeight);
      table->setBackgroundColor(platform::Color::black());
      root->addSubview(table);
      screen.tableView = table;
      screen.setView(root);
    };
    return scene;
  });
}

}  // namespace korvane
