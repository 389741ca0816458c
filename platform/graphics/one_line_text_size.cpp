#include "platform/graphics/one_line_text_size.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/graphics/text_layout.hpp"

namespace platform {

namespace {

// A run's extent along its baseline, in points (whole Pango units, so sums stay exact).
struct OneLineRunExtent {
  double width = 0;
  double ascent = 0;
  double descent = 0;
};

struct OneLineRunKey {
  std::u16string text;
  Font font;
};

// What a lookup compares: the run's text where it lies, so that finding a known run copies
// nothing.
struct OneLineRunKeyView {
  std::u16string_view text;
  const Font& font;
};

struct OneLineRunKeyHash {
  using is_transparent = void;
  std::size_t operator()(const OneLineRunKeyView& key) const {
    return std::hash<std::u16string_view>()(key.text) * 31 + key.font.hash();
  }
  std::size_t operator()(const OneLineRunKey& key) const {
    return (*this)(OneLineRunKeyView{key.text, key.font});
  }
};

struct OneLineRunKeyEqual {
  using is_transparent = void;
  static OneLineRunKeyView view(const OneLineRunKey& key) { return {key.text, key.font}; }
  static OneLineRunKeyView view(const OneLineRunKeyView& key) { return key; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    const OneLineRunKeyView x = view(a);
    const OneLineRunKeyView y = view(b);
    return x.text == y.text && x.font == y.font;
  }
};

// Characters after which Pango starts a new line, and the tab, whose width depends on where
// it starts.
bool oneLineBreaksOrTabs(char16_t c) {
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
      return true;
    default:
      return false;
  }
}

OneLineRunExtent measureOneLineRun(std::u16string text, const Font& font) {
  TextAttributes attributes;
  attributes.font = font;  // colours, links and the rest move no glyph on one line
  TextLayout layout(AttributedString(std::move(text), attributes));
  const Rect used = layout.usedRect();
  const double baseline = layout.lastBaseline();
  return OneLineRunExtent{used.width(), baseline - used.minY(), used.maxY() - baseline};
}

OneLineRunExtent oneLineRunExtent(std::u16string_view text, const Font& font) {
  // Per thread, as Pango's context is; the pieces of the values an app shows are few, and a
  // caller that shows ever new ones only restarts the cache.
  constexpr std::size_t kCapacity = 2048;
  thread_local std::unordered_map<OneLineRunKey, OneLineRunExtent, OneLineRunKeyHash,
                                  OneLineRunKeyEqual>
      extents;
  if (auto found = extents.find(OneLineRunKeyView{text, font}); found != extents.end()) {
    return found->second;
  }
  if (extents.size() >= kCapacity) extents.clear();
  OneLineRunKey key{std::u16string(text), font};
  OneLineRunExtent extent = measureOneLineRun(key.text, font);
  return extents.emplace(std::move(key), extent).first->second;
}

}  // namespace

std::optional<Size> oneLineTextSize(const AttributedString& text) {
  const std::u16string& units = text.utf16();
  if (std::any_of(units.begin(), units.end(), oneLineBreaksOrTabs)) return std::nullopt;
  bool runsApart = true;
  const Font* previous = nullptr;
  text.forEachRun([&](TextRange, const TextAttributes& a) {
    if (!runsApart) return;
    runsApart = a.font && (previous == nullptr || !(*previous == *a.font)) &&
                !(a.paragraphStyle && a.paragraphStyle->minimumLineHeight > 0);
    previous = a.font ? &*a.font : nullptr;
  });
  if (!runsApart) return std::nullopt;
  double width = 0;
  double ascent = 0;
  double descent = 0;
  text.forEachRun([&](TextRange range, const TextAttributes& a) {
    const std::u16string_view piece =
        std::u16string_view(units).substr(range.location, range.length);
    const OneLineRunExtent extent = oneLineRunExtent(piece, *a.font);
    width += extent.width;
    ascent = std::max(ascent, extent.ascent);
    descent = std::max(descent, extent.descent);
  });
  return Size{width, ascent + descent};
}

}  // namespace platform
