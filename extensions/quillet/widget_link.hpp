#pragma once

// What every widget of Quillet shares by name: the widget kinds, the "widget://" deep links the
// app turns into actions, and the colour assets of Quillet's bundle.

#include <array>
#include <string>
#include <string_view>

#include "platform/widgets/color.hpp"

namespace quillet {

/// The deep links the widgets open. Each carries its meaning in the host alone.
struct WidgetLink {
  static constexpr std::string_view startRecording = "widget://startRecording";
  static constexpr std::string_view pauseRecording = "widget://pauseRecording";
  static constexpr std::string_view resumeRecording = "widget://resumeRecording";
  static constexpr std::string_view endRecording = "widget://endRecording";
  static constexpr std::string_view lastTripInfo = "widget://lastTripInfo";
  static constexpr std::string_view lastTripMap = "widget://lastTripMap";
  static constexpr std::string_view lastTripSpeedGraph = "widget://lastTripSpeedGraph";

  static constexpr std::array<std::string_view, 7> all = {
      startRecording, pauseRecording, resumeRecording,   endRecording,
      lastTripInfo,   lastTripMap,    lastTripSpeedGraph};
};

/// The kinds of Quillet's widgets: the extension's bundle identifier and a suffix.
const std::string& quickStartWidgetKind();
const std::string& lastTripWidgetKind();
const std::string& statisticsKind();
const std::string& appIconKind();

/// The colour assets of Quillet's bundle.
struct QuilletColor {
  static platform::widgets::Color background() { return named("kv_background"); }
  static platform::widgets::Color red() { return named("kv_red"); }
  static platform::widgets::Color darkGray() { return named("kv_darkGray"); }
  static platform::widgets::Color gray() { return named("kv_gray"); }
  static platform::widgets::Color lightGray() { return named("kv_lightGray"); }
  static platform::widgets::Color imagePlaceholder() { return named("kv_imagePlaceholder"); }
  static platform::widgets::Color graphLine() { return named("kv_graphLine"); }
  static platform::widgets::Color lightBlue() { return named("kv_lightBlue"); }
  static platform::widgets::Color buttonBlue() { return named("kv_button_blue"); }
  static platform::widgets::Color buttonGray() { return named("kv_button_gray"); }
  static platform::widgets::Color buttonRed() { return named("kv_button_red"); }
  static platform::widgets::Color blueGradientTop() { return named("kv_blueGradient_top"); }
  static platform::widgets::Color blueGradientBottom() { return named("kv_blueGradient_bottom"); }

 private:
  static platform::widgets::Color named(const char* name) {
    return platform::widgets::Color::named(name);
  }
};

}  // namespace quillet
