/*
 * Resolves a base name and a device family to a storyboard and keeps the result for later calls.
 * Each accessor owns a static pair of variants, built on its first call through the name lookup
 * against the main registry. Scenes that create a tablet variant must therefore be registered
 * before that storyboard's first accessor call, since the name chosen then is not looked up again.
 */
#include "app/kit/storyboards.hpp"

namespace korvane {

namespace {

enum class StoryboardVariant : bool { phone, tablet };

platform::Storyboard load(std::string_view base, StoryboardVariant variant) {
  auto& registry = platform::StoryboardRegistry::main();
  return platform::Storyboard(storyboardName(base, variant == StoryboardVariant::tablet, registry),
                              registry);
}

// A storyboard's phone and tablet variants, made once; the caller's device family picks one on
// each call, so an app started again on another device (as tests do) gets its own.
class StoryboardVariants {
 public:
  // Both variants are loaded whichever device asks first; without a tablet storyboard in the
  // registry both carry the base name.
  explicit StoryboardVariants(std::string_view base)
      : phone_(load(base, StoryboardVariant::phone)),
        tablet_(load(base, StoryboardVariant::tablet)) {}
  const platform::Storyboard& forDevice(platform::UserInterfaceIdiom idiom) const {
    // Only the pad idiom selects the tablet variant; every other idiom gets the phone one.
    return idiom == platform::UserInterfaceIdiom::pad ? tablet_ : phone_;
  }

 private:
  platform::Storyboard phone_;
  platform::Storyboard tablet_;
};

}  // namespace

std::string_view storyboardSuffix(bool tablet) {
  // Both results are string literals, so the returned view stays valid for the whole run.
  return tablet ? "_pad" : "";
}

std::string storyboardName(std::string_view base, bool tablet,
                           const platform::StoryboardRegistry& registry) {
  const std::string candidate = std::string(base) + std::string(storyboardSuffix(tablet));
  // For "Main" on a tablet the candidate is "Main_pad", used only if the registry holds it. On
  // other devices the suffix is empty, so both branches give "Main".
  return registry.containsStoryboard(candidate) ? candidate : std::string(base);
}

void addSceneToBothVariants(std::string_view base, const std::string& identifier,
                            const platform::StoryboardRegistry::Builder& builder) {
  auto& registry = platform::StoryboardRegistry::main();
  for (const bool tablet : {false, true}) {
    // Uses the same suffix function as the lookup, so the names registered here, such as "Trip"
    // and "Trip_pad", are the ones it tries.
    registry.add(std::string(base) + std::string(storyboardSuffix(tablet)), identifier, builder);
  }
}

const platform::Storyboard& Storyboards::launch(platform::UserInterfaceIdiom idiom) {
  // A function-local static is built on the first call rather than at program start, which leaves
  // time to fill the registry, and the returned reference stays valid afterwards.
  static const StoryboardVariants variants("Launch");
  return variants.forDevice(idiom);
}

const platform::Storyboard& Storyboards::welcome(platform::UserInterfaceIdiom idiom) {
  static const StoryboardVariants variants("Welcome");
  return variants.forDevice(idiom);
}

const platform::Storyboard& Storyboards::main(platform::UserInterfaceIdiom idiom) {
  static const StoryboardVariants variants("Main");
  return variants.forDevice(idiom);
}

const platform::Storyboard& Storyboards::settings(platform::UserInterfaceIdiom idiom) {
  static const StoryboardVariants variants("Settings");
  return variants.forDevice(idiom);
}

const platform::Storyboard& Storyboards::tripLog(platform::UserInterfaceIdiom idiom) {
  static const StoryboardVariants variants("TripLog");
  return variants.forDevice(idiom);
}

const platform::Storyboard& Storyboards::trip(platform::UserInterfaceIdiom idiom) {
  static const StoryboardVariants variants("Trip");
  return variants.forDevice(idiom);
}

const platform::Storyboard& Storyboards::controls(platform::UserInterfaceIdiom idiom) {
  static const StoryboardVariants variants("Controls");
  return variants.forDevice(idiom);
}

}  // namespace korvane
