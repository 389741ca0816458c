#include "app/kit/storyboards.hpp"

#include "app/kit/device_family.hpp"

namespace korvane {

namespace {

// The device class, asked once for all seven storyboards.
bool onTablet() {
  static const bool tablet = isTabletFamily();
  return tablet;
}

platform::Storyboard load(std::string_view base) {
  auto& registry = platform::StoryboardRegistry::main();
  return platform::Storyboard(storyboardName(base, onTablet(), registry), registry);
}

}  // namespace

std::string_view storyboardSuffix(bool tablet) {
  return tablet ? "_pad" : "";
}

std::string storyboardName(std::string_view base, bool tablet,
                           const platform::StoryboardRegistry& registry) {
  const std::string candidate = std::string(base) + std::string(storyboardSuffix(tablet));
  return registry.containsStoryboard(candidate) ? candidate : std::string(base);
}

const platform::Storyboard& Storyboards::launch() {
  static const platform::Storyboard storyboard = load("Launch");
  return storyboard;
}

const platform::Storyboard& Storyboards::welcome() {
  static const platform::Storyboard storyboard = load("Welcome");
  return storyboard;
}

const platform::Storyboard& Storyboards::main() {
  static const platform::Storyboard storyboard = load("Main");
  return storyboard;
}

const platform::Storyboard& Storyboards::settings() {
  static const platform::Storyboard storyboard = load("Settings");
  return storyboard;
}

const platform::Storyboard& Storyboards::tripLog() {
  static const platform::Storyboard storyboard = load("TripLog");
  return storyboard;
}

const platform::Storyboard& Storyboards::trip() {
  static const platform::Storyboard storyboard = load("Trip");
  return storyboard;
}

const platform::Storyboard& Storyboards::controls() {
  static const platform::Storyboard storyboard = load("Controls");
  return storyboard;
}

}  // namespace korvane
