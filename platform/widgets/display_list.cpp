/*
 * Gathers what views draw into a tree of items, then searches that tree or prints it as text. The
 * builder keeps a stack of groups: add() writes to the innermost, and a caller puts drawing
 * between beginGroup() and endGroup() to get those items back, for instance as the children of a
 * clip. finish() takes the bottom group, so it comes last, after each begun group has been ended.
 * The searches cover the drawn items alone, while describe() prints the label too.
 */
#include "platform/widgets/display_list.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::widgets {
namespace {

// The pointers aim into the items themselves, so they are good only while the list is neither
// changed nor destroyed. A mask's content is walked before its mask.
template <typename Item>
void collect(const std::vector<DisplayItem>& items, std::vector<const Item*>& out) {
  for (const DisplayItem& item : items) {
    if (const auto* found = std::get_if<Item>(&item.value)) out.push_back(found);
    if (const auto* clip = std::get_if<ClipItem>(&item.value)) collect(clip->children, out);
    if (const auto* mask = std::get_if<MaskItem>(&item.value)) {
      collect(mask->content, out);
      collect(mask->mask, out);
    }
  }
}

std::string number(double value) {
  char buffer[32];
  // Values smaller than 5e-7 print as 0, so rounding noise such as -1e-12 does not make two equal
  // drawings read differently. Six significant digits turn 33.3333333 into 33.3333.
  std::snprintf(buffer, sizeof buffer, "%.6g", std::abs(value) < 5e-7 ? 0.0 : value);
  return buffer;
}

std::string describe(const Rect& rect) {
  return "[" + number(rect.x()) + " " + number(rect.y()) + " " + number(rect.width()) + " " +
         number(rect.height()) + "]";
}

std::string describe(const platform::Color& color) {
  auto channel = [](double value) {
    // Clamping first keeps an out-of-range channel within two hex digits: 1.2 gives FF, and 0.5
    // gives 127.5, rounded to 128, printed as 80.
    return static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
  };
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", channel(color.red),
                channel(color.green), channel(color.blue), channel(color.alpha));
  return buffer;
}

std::string describe(const FillPaint& paint) {
  if (const auto* color = std::get_if<platform::Color>(&paint)) return describe(*color);
  const auto& gradient = std::get<GradientPaint>(paint);
  std::string text = "gradient(";
  for (std::size_t i = 0; i < gradient.colors.size(); ++i) {
    // Red to blue reads "gradient(#FF0000FF #0000FFFF)". The start and end points are left out, so
    // gradients that differ only in direction read the same.
    text += (i ? " " : "") + describe(gradient.colors[i]);
  }
  return text + ")";
}

// Declared ahead because Describer calls it for nested items while its body needs Describer.
void describe(const std::vector<DisplayItem>& items, const std::string& indent, std::string& out);

// Holds references only, so it must not outlive the visit it is made for. The longer indent passed
// down for children is a temporary that lives until the nested call returns.
struct Describer {
  const std::string& indent;
  std::string& out;

  void operator()(const ShapeItem& item) const {
    // A white 10 by 10 rectangle at the origin reads "fill rectangle [0 0 10 10] #FFFFFFFF".
    out += indent + (item.stroke ? "stroke " : "fill ") + item.shape + " " + describe(item.frame) +
           " " + describe(item.paint);
    if (item.stroke) out += " width " + number(item.stroke->lineWidth);
    out += "\n";
  }
  void operator()(const TextItem& item) const {
    out += indent + "text \"" + item.text + "\" " + item.font.name() + " " +
           number(item.font.pointSize()) + " " + describe(item.color) + " " + describe(item.frame) +
           (item.redacted ? " redacted" : "") + "\n";
  }
  void operator()(const ImageItem& item) const {
    out += indent + "image " + item.name + " " + describe(item.frame);
    if (item.tint) out += " tint " + describe(*item.tint);
    out += "\n";
  }
  void operator()(const ClipItem& item) const {
    out += indent + "clip " + describe(item.frame) + " {\n";
    describe(item.children, indent + "  ", out);
    out += indent + "}\n";
  }
  void operator()(const MaskItem& item) const {
    out += indent + "mask " + describe(item.frame) + " {\n";
    describe(item.content, indent + "  ", out);
    out += indent + "} by {\n";
    describe(item.mask, indent + "  ", out);
    out += indent + "}\n";
  }
};

void describe(const std::vector<DisplayItem>& items, const std::string& indent, std::string& out) {
  for (const DisplayItem& item : items) std::visit(Describer{indent, out}, item.value);
}

}  // namespace

std::vector<const ShapeItem*> DisplayList::shapes() const {
  std::vector<const ShapeItem*> out;
  collect(items, out);
  return out;
}

std::vector<const TextItem*> DisplayList::texts() const {
  std::vector<const TextItem*> out;
  collect(items, out);
  return out;
}

std::vector<const ImageItem*> DisplayList::images() const {
  std::vector<const ImageItem*> out;
  collect(items, out);
  return out;
}

const TextItem* DisplayList::text(const std::string& string) const {
  // The vector is a temporary, but its pointers aim at this list's items, so the returned one
  // outlasts the loop.
  for (const TextItem* item : texts()) {
    if (item->text == string) return item;
  }
  return nullptr;
}

std::string DisplayList::describe() const {
  std::string out = "widget " + number(size.width) + "x" + number(size.height) + "\n";
  // The qualifier is needed: inside this member the plain name would find only the member itself.
  widgets::describe(items, "  ", out);
  for (const LinkRegion& link : links) {
    out += "  link " + link.url + " " + widgets::describe(link.frame) + "\n";
  }
  if (widgetURL) out += "  widgetURL " + *widgetURL + "\n";
  if (!label.empty()) {
    out += "  label {\n";
    widgets::describe(label, "    ", out);
    out += "  }\n";
  }
  return out;
}

// One group is open from the start, so add() has a place to write before any beginGroup().
DisplayListBuilder::DisplayListBuilder(Rect containerBounds)
    : containerBounds_(containerBounds), groups_(1) {
  list_.size = containerBounds.size;
}

void DisplayListBuilder::add(DisplayItem item) {
  groups_.back().push_back(std::move(item));
}

void DisplayListBuilder::beginGroup() {
  groups_.emplace_back();
}

// Needs a matching beginGroup(). Popping the bottom group would leave add() and finish() without a
// group to use.
std::vector<DisplayItem> DisplayListBuilder::endGroup() {
  std::vector<DisplayItem> items = std::move(groups_.back());
  groups_.pop_back();
  return items;
}

void DisplayListBuilder::addLink(const Rect& frame, std::string url) {
  list_.links.push_back(LinkRegion{frame, std::move(url)});
}

void DisplayListBuilder::setWidgetURL(std::string url) {
  if (!list_.widgetURL) list_.widgetURL = std::move(url);
}

void DisplayListBuilder::setLabel(std::vector<DisplayItem> label) {
  // Unlike the widget URL, a later label replaces an earlier one.
  list_.label = std::move(label);
}

DisplayList DisplayListBuilder::finish() {
  // Only the bottom group is taken; the items of a group still open are dropped by the assign()
  // below.
  list_.items = std::move(groups_.front());
  groups_.assign(1, {});
  // A member is not moved from implicitly, so without std::move the whole list would be copied.
  return std::move(list_);
}

}  // namespace platform::widgets
