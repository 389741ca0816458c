#pragma once

// StatusBarPlaceholderView: fills the status-bar area above a map with the colour of the map
// type's option. A layer colour does not follow an appearance change by itself, so the view
// re-applies its option's colour whenever light and dark switch, and when loaded from a nib.

#include "platform/ui/view.hpp"

namespace korvane {

enum class StatusBarPlaceholderOption { standard, other };

class StatusBarPlaceholderView : public platform::View {
 public:
  static constexpr std::string_view typeName = "StatusBarPlaceholderView";

  using platform::View::View;

  StatusBarPlaceholderOption currentOption() const { return option_; }
  void setCurrentOption(StatusBarPlaceholderOption option) { option_ = option; }
  /// Stores the option and colours the layer for the current appearance.
  void apply(StatusBarPlaceholderOption option);

  void awakeFromNib() override;
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;

 private:
  void applyCurrentOption();

  StatusBarPlaceholderOption option_ = StatusBarPlaceholderOption::standard;
};

/// The colour asset of an option.
const platform::DynamicColor& statusBarPlaceholderColor(StatusBarPlaceholderOption option);

}  // namespace korvane
