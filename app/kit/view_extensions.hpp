#pragma once

// Small helpers over platform views, layers and labels that the screens share.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/view.hpp"

namespace korvane {

/// A new controller of type T from the scene whose identifier is T's type name; a missing scene
/// or another type stops the program.
template <typename T>
std::shared_ptr<T> instantiateByTypeName(const platform::Storyboard& storyboard) {
  return storyboard.instantiate<T>(T::typeName);
}

/// Adds `view` to `receiver` pinned to its four edges: returns the leading, trailing, top and
/// bottom constraints, active.
std::vector<std::shared_ptr<platform::LayoutConstraint>> pinSubview(
    platform::View& receiver, const std::shared_ptr<platform::View>& view);

/// Hides every subview after the first.
void hideSubviewsExceptFirst(platform::View& view);

/// The layer drawn into an image as large as its frame, at `scale` pixels per point; nothing for
/// an empty frame.
std::shared_ptr<const platform::Image> renderedImage(platform::Layer& layer, double scale);

/// Sets the text with a drop shadow over its whole length.
void setAttributedText(platform::Label& label, platform::AttributedString text,
                       const platform::Color& shadowColor, platform::Size shadowOffset,
                       double shadowBlurRadius);

}  // namespace korvane
