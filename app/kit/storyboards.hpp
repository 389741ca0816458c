#pragma once

// The seven storyboards every screen is instantiated from, each in the variant of the screen's
// device family: on a tablet the storyboard named after the base with "_pad" appended when the
// bundle holds one, else the base storyboard. Both variants are made on first use (thread-safe)
// and kept.

#include <string>
#include <string_view>

#include "platform/ui/device_profile.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

/// "_pad" on a tablet, empty on any other device.
std::string_view storyboardSuffix(bool tablet);
/// The storyboard name to load for `base`: base + suffix when `registry` holds it, else base.
std::string storyboardName(std::string_view base, bool tablet,
                           const platform::StoryboardRegistry& registry);

/// Registers a scene in the storyboard `base` and in its tablet variant, for the scenes both
/// devices share: once a storyboard has a tablet variant, a tablet loads every scene from it.
void addSceneToBothVariants(std::string_view base, const std::string& identifier,
                            const platform::StoryboardRegistry::Builder& builder);

class Storyboards {
 public:
  static const platform::Storyboard& launch(platform::UserInterfaceIdiom idiom);
  static const platform::Storyboard& welcome(platform::UserInterfaceIdiom idiom);
  static const platform::Storyboard& main(platform::UserInterfaceIdiom idiom);
  static const platform::Storyboard& settings(platform::UserInterfaceIdiom idiom);
  static const platform::Storyboard& tripLog(platform::UserInterfaceIdiom idiom);
  static const platform::Storyboard& trip(platform::UserInterfaceIdiom idiom);
  static const platform::Storyboard& controls(platform::UserInterfaceIdiom idiom);
};

}  // namespace korvane
