#pragma once

// View: a value describing part of a widget's content. Views are built fresh for each timeline
// entry, as trees of stacks, modifiers and leaves; copies share their (immutable) description.
// A View is type-erased: any view, a stack or a text or a modified view, is a View.
//
// Layout runs in two passes over the tree once the environment is known: a parent proposes a
// size, the child answers the size it takes; then the parent places the child. Stacks offer
// space to their least flexible children first and split what is left equally among equally
// flexible ones. See widget_metrics.hpp for the defaults (spacing, padding).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/layout_types.hpp"
#include "platform/widgets/redaction_reasons.hpp"
#include "platform/widgets/widget_metrics.hpp"

namespace platform::widgets {

class Color;
class Font;
class Shape;

namespace detail {
class ViewNode;
}

/// The bounds of a flexible frame; an unset bound leaves the child's own length on that side.
/// A bound may be infinite.
struct FrameBounds {
  std::optional<double> minWidth;
  std::optional<double> maxWidth;
  std::optional<double> minHeight;
  std::optional<double> maxHeight;
  Alignment alignment;
};

class View {
 public:
  /// An empty view: it takes no space and draws nothing (a stack leaves it out).
  View();
  explicit View(std::shared_ptr<const detail::ViewNode> node);

  // Layout.
  View padding(double length = kDefaultPadding) const;
  View padding(Edges edges, double length = kDefaultPadding) const;
  /// A fixed frame: the given lengths are the view's, the child is aligned inside.
  View frame(std::optional<double> width, std::optional<double> height,
             Alignment alignment = Alignment::center()) const;
  View frame(const FrameBounds& bounds) const;
  /// The view takes its ideal length on the chosen axes, whatever it is offered.
  View fixedSize(bool horizontal = true, bool vertical = true) const;
  /// `overlay` is offered this view's size and drawn over it, aligned.
  View overlay(const View& overlay, Alignment alignment = Alignment::center()) const;
  View background(const View& background, Alignment alignment = Alignment::center()) const;
  /// Draws this view through the coverage of `mask` (laid out over it, centred).
  View mask(const View& mask) const;
  /// Draws this view only inside `shape`, laid out in the view's frame (antialiased).
  View clipShape(const Shape& shape) const;

  // Environment for the subtree.
  View foregroundColor(const Color& color) const;
  View font(const Font& font) const;
  /// Marks content that privacy redaction hides (false marks it as not sensitive inside a
  /// sensitive group).
  View privacySensitive(bool sensitive = true) const;
  /// Puts the content into the accented group (tinted with the accent colour in accented mode).
  View widgetAccentable(bool accentable = true) const;
  /// Adds `reasons` to the redaction reasons of the subtree.
  View redacted(RedactionReasons reasons) const;

  // Widget pieces.
  /// The URL a tap anywhere on the widget opens (the first one set in the tree wins).
  View widgetURL(std::string url) const;
  /// The accessory label the system shows beside the widget.
  View widgetLabel(const View& label) const;
  /// The widget's container background, drawn behind the content over the whole widget
  /// (content margins do not apply to it).
  View containerBackground(const View& background) const;

  const detail::ViewNode& node() const { return *node_; }

 private:
  std::shared_ptr<const detail::ViewNode> node_;
};

/// The view that takes no space and draws nothing.
View EmptyView();

}  // namespace platform::widgets
