#pragma once

// Widgets: Quillet's widget bundle. Made once per process by the widget host, it opens the app
// group's suite (which sweeps every key but the four payloads), makes the one provider all its
// widgets read through, and lists the widgets by system version: quick-start, last trip,
// statistics and app icon from version 16, the first two before.

#include <memory>
#include <vector>

#include "app/bridge/shared/home_screen_widget_provider.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/widgets/widget_configuration.hpp"

namespace quillet {

class Widgets final : public platform::widgets::WidgetBundle {
 public:
  Widgets(const platform::Sandbox& sandbox, platform::SystemVersion version,
          std::shared_ptr<const platform::Clock> clock);

  std::vector<platform::widgets::WidgetConfiguration> body() const override;

  const std::shared_ptr<korvane::HomeScreenWidgetProvider>& provider() const { return provider_; }

 private:
  platform::SystemVersion version_;
  std::shared_ptr<const platform::Clock> clock_;
  std::filesystem::path previewsFolder_;
  std::shared_ptr<korvane::HomeScreenWidgetProvider> provider_;
};

}  // namespace quillet
