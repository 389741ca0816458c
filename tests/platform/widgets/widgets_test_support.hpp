#pragma once

// Helpers shared by the widget tests: the fixture bundle, rendering a view, finding items.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/widgets/color.hpp"
#include "platform/widgets/display_list.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/view_renderer.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace platform {
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "[" << r.x() << " " << r.y() << " " << r.width() << " " << r.height() << "]";
}
}  // namespace platform

namespace platform::widgets {

/// tests/platform/widgets/bundle (colours "test_red" and "test_blue", the image "square": a
/// 10-point square with a green 6-point middle) with the project's font map.
inline std::shared_ptr<const ResourceBundle> testBundle() {
  static const auto bundle = ResourceBundle::load(
      std::filesystem::path(KORVANE_SOURCE_DIR) / "tests/platform/widgets/bundle",
      std::filesystem::path(KORVANE_SOURCE_DIR) / "resources/fonts.json");
  return bundle;
}

inline EnvironmentValues testEnvironment(WidgetFamily family = WidgetFamily::systemSmall) {
  EnvironmentValues environment;
  environment.widgetFamily = family;
  environment.bundle = testBundle();
  environment.displayScale = 2;
  return environment;
}

/// `view` laid out and drawn in a widget of `size` without margins.
inline DisplayList layOut(const View& view, Size size,
                          const EnvironmentValues& environment = testEnvironment()) {
  return renderDisplayList(view, environment, size, 0);
}

inline std::shared_ptr<const platform::Image> draw(
    const View& view, Size size, const EnvironmentValues& environment = testEnvironment()) {
  return paint(layOut(view, size, environment), environment.displayScale);
}

/// The frame of the first shape painted in `color`; a failed expectation and a zero rect when
/// there is none.
inline Rect frameOf(const DisplayList& list, const platform::Color& color) {
  for (const ShapeItem* shape : list.shapes()) {
    if (const auto* paint = std::get_if<platform::Color>(&shape->paint); paint && *paint == color) {
      return shape->frame;
    }
  }
  ADD_FAILURE() << "nothing painted in " << color << "\n" << list.describe();
  return Rect::zero();
}

/// Rects equal within a hundredth of a point.
inline ::testing::AssertionResult rectNear(const Rect& actual, const Rect& expected) {
  const double tolerance = 0.01;
  if (std::abs(actual.x() - expected.x()) <= tolerance &&
      std::abs(actual.y() - expected.y()) <= tolerance &&
      std::abs(actual.width() - expected.width()) <= tolerance &&
      std::abs(actual.height() - expected.height()) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// Distinct literal colours to tell the laid-out views apart.
inline const platform::Color kRed{1, 0, 0, 1};
inline const platform::Color kGreen{0, 1, 0, 1};
inline const platform::Color kBlue{0, 0, 1, 1};
inline const platform::Color kYellow{1, 1, 0, 1};

}  // namespace platform::widgets
