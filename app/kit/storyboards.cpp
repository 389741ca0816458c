#include "app/kit/storyboards.hpp"

#include "app/kit/device_family.hpp"

namespace korvane {

namespace {

enum class StoryboardVariant : bool { phone, tablet };

platform::Storyboard load(std::string_view base, StoryboardVariant variant) {
  auto& registry = platform::StoryboardRegistry::main();
  return platform::Storyboard(storyboardName(base, variant == StoryboardVariant::tablet, registry),
                              registry);
}

// A storyboard's phone and tablet variants, made once; the installed device picks one on each
// call, so an app started again on another device (as tests do) gets its own.
class StoryboardVariants {
 public:
  explicit StoryboardVariants(std::string_view base)
      : phone_(load(base, StoryboardVariant::phone)),
        tablet_(load(base, StoryboardVariant::tablet)) {}
  const platform::Storyboard& forDevice() const { return isTabletFamily() ? tablet_ : phone_; }

 private:
  platform::Storyboard phone_;
  platform::Storyboard tablet_;
};

}  // namespace

std::string_view storyboardSuffix(bool tablet) {
  return tablet ? "_pad" : "";
}

std::string storyboardName(std::string_view base, bool tablet,
                           const platform::StoryboardRegistry& registry) {
  const std::string candidate = std::string(base) + std::string(storyboardSuffix(tablet));
  return registry.containsStoryboard(candidate) ? candidate : std::string(base);
}

void addSceneToBothVariants(std::string_view base, const std::string& identifier,
                            const platform::StoryboardRegistry::Builder& builder) {
  auto& registry = platform::StoryboardRegistry::main();
  for (const bool tablet : {false, true}) {
    registry.add(std::string(base) + std::string(storyboardSuffix(tablet)), identifier, builder);
  }
}

const platform::Storyboard& Storyboards::launch() {
  static const StoryboardVariants variants("Launch");
  return variants.forDevice();
}

const platform::Storyboard& Storyboards::welcome() {
  static const StoryboardVariants variants("Welcome");
  return variants.forDevice();
}

const platform::Storyboard& Storyboards::main() {
  static const StoryboardVariants variants("Main");
  return variants.forDevice();
}

const platform::Storyboard& Storyboards::settings() {
  static const StoryboardVariants variants("Settings");
  return variants.forDevice();
}

const platform::Storyboard& Storyboards::tripLog() {
  static const StoryboardVariants variants("TripLog");
  return variants.forDevice();
}

const platform::Storyboard& Storyboards::trip() {
  static const StoryboardVariants variants("Trip");
  return variants.forDevice();
}

const platform::Storyboard& Storyboards::controls() {
  static const StoryboardVariants variants("Controls");
  return variants.forDevice();
}

}  // namespace korvane
