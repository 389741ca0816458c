#pragma once

// The quillet tests' fixture: a scratch data folder whose group suite the test writes payloads
// into, Quillet's bundle made over it, and a widget host on the phone profile that renders it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "extensions/quillet/widgets.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/view_renderer.hpp"
#include "platform/widgets/widget_host.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace quillet {

/// resources/quillet with the project's font map, loaded once.
inline std::shared_ptr<const platform::widgets::ResourceBundle> quilletBundle() {
  static const auto bundle = platform::widgets::ResourceBundle::load(
      std::filesystem::path(KORVANE_SOURCE_DIR) / "resources/quillet",
      std::filesystem::path(KORVANE_SOURCE_DIR) / "resources/fonts.json");
  return bundle;
}

/// A colour of Quillet's bundle.
inline platform::Color quilletColor(
    std::string_view name,
    platform::widgets::ColorScheme scheme = platform::widgets::ColorScheme::light) {
  return quilletBundle()->color(name, scheme);
}

inline platform::widgets::EnvironmentValues quilletEnvironment(
    platform::widgets::WidgetFamily family) {
  platform::widgets::EnvironmentValues environment;
  environment.widgetFamily = family;
  environment.bundle = quilletBundle();
  environment.displayScale = 2;
  return environment;
}

/// `view` laid out in a widget of `family`'s phone size without margins.
inline platform::widgets::DisplayList layOutQuillet(
    const platform::widgets::View& view, platform::widgets::WidgetFamily family,
    const platform::widgets::EnvironmentValues& environment) {
  return platform::widgets::renderDisplayList(view, environment,
                                              *platform::widgets::widgetSize("phone", family), 0);
}

class QuilletTest : public ::testing::Test {
 protected:
  static constexpr double kNow = 800'000'000;  // seconds since the reference date

  quillet::Widgets widgets(platform::SystemVersion version = platform::SystemVersion{17, 0}) {
    return quillet::Widgets(sandbox_, version, clock_);
  }

  /// Renders `kind` (a suffix will do) through the host; fails the test when nothing comes.
  platform::widgets::WidgetRendering render(const std::string& kind,
                                            const platform::widgets::RenderOptions& options) {
    const quillet::Widgets bundle = widgets();
    const platform::widgets::WidgetHost host(
        bundle, quilletBundle(), "phone", 2, *clock_,
        [this](std::string_view message) { logged_.emplace_back(message); });
    const platform::widgets::WidgetConfiguration* configuration = host.configuration(kind);
    EXPECT_NE(configuration, nullptr) << kind;
    if (!configuration) return {};
    auto result = host.render(*configuration, options);
    if (!result.ok()) {
      ADD_FAILURE() << result.error();
      return {};
    }
    return std::move(result).value();
  }

  platform::widgets::WidgetRendering render(const std::string& kind,
                                            platform::widgets::WidgetFamily family) {
    platform::widgets::RenderOptions options;
    options.family = family;
    return render(kind, options);
  }

  std::filesystem::path previewsFolder() const {
    return sandbox_.groupContainer(std::string(korvane::kAppGroupIdentifier)) /
           korvane::kRoutePreviewsFolderName;
  }

  platform::files::ScratchDirectory scratch_{"quillet"};
  platform::Sandbox sandbox_{scratch_.path()};
  std::shared_ptr<platform::VirtualClock> clock_ =
      std::make_shared<platform::VirtualClock>(platform::Date{kNow});
  korvane::AppGroupDefaultsStorage storage_{korvane::AppGroupDefaultsStorage::openSuite(sandbox_)};
  std::vector<std::string> logged_;
};

/// The link regions' URLs in drawing order.
inline std::vector<std::string> linkURLs(const platform::widgets::DisplayList& list) {
  std::vector<std::string> urls;
  for (const auto& link : list.links) urls.push_back(link.url);
  return urls;
}

}  // namespace quillet
