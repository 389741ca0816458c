/*
 * Stores a UTF-16 text beside a list of run lengths with their attributes; a run's position is
 * never stored but summed from the lengths before it, so lookups walk from the front. An edit of
 * one range checks it, splits runs at its two ends, changes or swaps the runs between them, and
 * merges equal neighbours again. Between split and merge the list may hold equal neighbours, so
 * nothing should read it there. Several ordered ranges at once are laid out into a fresh list
 * instead.
 */
#include "platform/graphics/attributed_string.hpp"

#include <algorithm>
#include <string>

#include "platform/foundation/fatal_error.hpp"

namespace platform {

// A field unset in `other` leaves this one alone, so merging cannot clear anything;
// removeAttribute does that. An underline style of `none` is a set value and does replace an
// earlier style.
void TextAttributes::merge(const TextAttributes& other) {
  if (other.font) font = other.font;
  if (other.foregroundColor) foregroundColor = other.foregroundColor;
  if (other.paragraphStyle) paragraphStyle = other.paragraphStyle;
  if (other.link) link = other.link;
  if (other.underlineStyle) underlineStyle = other.underlineStyle;
  if (other.shadow) shadow = other.shadow;
}

bool TextAttributes::empty() const {
  return *this == TextAttributes{};
}

AttributedString::AttributedString(std::string_view utf8, const TextAttributes& attributes)
    : AttributedString(utf16FromUtf8(utf8), attributes) {}

AttributedString::AttributedString(std::u16string utf16, const TextAttributes& attributes)
    : text_(std::move(utf16)) {
  // The length comes from text_ because `utf16` has already been moved from. The test keeps an
  // empty text without runs.
  if (!text_.empty()) spans_.push_back(Span{text_.size(), attributes});
}

void AttributedString::check(TextRange range) const {
  // Written as a subtraction because location + length could overflow; the first test keeps the
  // subtraction from wrapping. With length 8, {6, 5} fails since 5 > 2, while {8, 0} passes, which
  // append relies on.
  if (range.location > text_.size() || range.length > text_.size() - range.location) {
    fatalError("Range {" + std::to_string(range.location) + ", " + std::to_string(range.length) +
               "} out of bounds of an attributed string of length " + std::to_string(text_.size()));
  }
}

TextAttributes AttributedString::attributes(std::size_t index, TextRange* effectiveRange) const {
  if (index >= text_.size()) {
    fatalError("Index " + std::to_string(index) +
               " out of bounds of an attributed string of length " + std::to_string(text_.size()));
  }
  std::size_t start = 0;
  for (const Span& span : spans_) {
    // With runs of 5 and 3, index 5 fails 5 < 5 and falls in the second run, reported as {5, 3}.
    if (index < start + span.length) {
      if (effectiveRange) *effectiveRange = TextRange{start, span.length};
      return span.attributes;
    }
    start += span.length;
  }
  return {};  // unreachable while the runs cover the text
}

std::vector<AttributedString::Run> AttributedString::runs() const {
  std::vector<Run> out;
  std::size_t start = 0;
  for (const Span& span : spans_) {
    out.push_back(Run{TextRange{start, span.length}, span.attributes});
    start += span.length;
  }
  return out;
}

// An existing boundary is reused, and the end of the text gives spans_.size(). Otherwise the run
// is cut in two with equal attributes: runs of 5 and 3 split at 2 become 2, 3 and 3, and the
// result is 1. The caller has to coalesce afterwards.
std::size_t AttributedString::splitAt(std::size_t position) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    if (start == position) return i;
    if (position < start + spans_[i].length) {
      Span tail{start + spans_[i].length - position, spans_[i].attributes};
      spans_[i].length = position - start;
      spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return i + 1;
    }
    start += spans_[i].length;
  }
  return spans_.size();
}

// `kept` counts the finished runs at the front; each later run is either added to the last of them
// or moved down behind it. Lengths 2 and 3 with equal attributes, then 3 with others, become 5 and
// 3.
void AttributedString::coalesce() {
  // In place: a label's text is coalesced on every update, which should not allocate.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    if (spans_[i].length == 0) continue;
    if (kept > 0 && spans_[kept - 1].attributes == spans_[i].attributes) {
      spans_[kept - 1].length += spans_[i].length;
    } else {
      // Until a run has been dropped or merged both indexes agree, and the test avoids moving a
      // run onto itself.
      if (kept != i) spans_[kept] = std::move(spans_[i]);
      ++kept;
    }
  }
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(kept), spans_.end());
}

template <typename Change>
void AttributedString::changeRuns(TextRange range, Change change) {
  check(range);
  if (range.length == 0) return;
  if (range.length == text_.size()) {
    // The whole text (how labels fill in their defaults): the runs need no splitting.
    for (Span& span : spans_) change(span.attributes);
  } else {
    // The start is split first: a later split at the end inserts only behind `first`, so that
    // index stays valid. In the opposite order `last` could be one too small.
    std::size_t first = splitAt(range.location);
    std::size_t last = splitAt(rangeEnd(range));
    for (std::size_t i = first; i < last; ++i) change(spans_[i].attributes);
  }
  if (spans_.size() > 1) coalesce();
}

// Replaces the whole set, so fields unset in `attributes` become unset in the range too.
void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
  changeRuns(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
  changeRuns(range, [&](TextAttributes& a) { a.merge(attributes); });
}

// Each piece ends at the nearest of the run's end and the next range boundary. Runs of 5 and 3
// with the range {3, 4} give lengths 3 (out), 2 (in), 2 (in) and 1 (out); the range spans both
// runs, so `next` moves on only when its own end is reached.
template <typename Piece>
void AttributedString::forEachPiece(std::span<const TextRange> ranges, Piece&& piece) const {
  std::size_t position = 0;
  std::size_t spanEnd = 0;
  std::size_t next = 0;  // the first range not passed yet
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    spanEnd += spans_[i].length;
    while (position < spanEnd) {
      std::size_t end = spanEnd;
      bool inRange = false;
      if (next < ranges.size()) {
        inRange = ranges[next].location <= position;
        end = std::min(end, inRange ? rangeEnd(ranges[next]) : ranges[next].location);
      }
      piece(i, end - position, inRange);
      position = end;
      if (inRange && position == rangeEnd(ranges[next])) ++next;
    }
  }
}

void AttributedString::addAttributes(const TextAttributes& attributes,
                                     std::span<const TextRange> ranges) {
  bool inOrder = true;
  std::size_t after = 0;
  for (const TextRange& range : ranges) {
    check(range);
    // Touching ranges still count as in order. An empty, overlapping or backward range would break
    // forEachPiece, so such a list is applied range by range below. Every range is checked here
    // before any run changes.
    inOrder = inOrder && range.length > 0 && range.location >= after;
    after = rangeEnd(range);
  }
  if (!inOrder) {
    for (const TextRange& range : ranges) addAttributes(attributes, range);
    return;
  }
  if (ranges.empty()) return;
  // Counted first: runs are large, and a list grown run by run reallocates at every split.
  std::size_t pieces = 0;
  forEachPiece(ranges, [&pieces](std::size_t, std::size_t, bool) { ++pieces; });
  std::vector<Span> spans;
  spans.reserve(pieces);
  forEachPiece(ranges, [&](std::size_t span, std::size_t length, bool inRange) {
    Span& piece = spans.emplace_back(Span{length, spans_[span].attributes});
    if (inRange) piece.attributes.merge(attributes);
  });
  // The second pass still reads the old runs, so they are replaced only once it is done.
  spans_ = std::move(spans);
  if (spans_.size() > 1) coalesce();
}

void AttributedString::addMissingAttributes(const TextAttributes& defaults) {
  if (empty() || defaults.empty()) return;
  changeRuns(TextRange{0, text_.size()}, [&](TextAttributes& a) {
    // Merging the run's own fields over a copy of the defaults lets the run win wherever both give
    // a value.
    TextAttributes filled = defaults;
    filled.merge(a);
    a = std::move(filled);
  });
}

void AttributedString::removeAttribute(TextAttribute attribute, TextRange range) {
  changeRuns(range, [&](TextAttributes& a) {
    switch (attribute) {
      case TextAttribute::font:
        a.font.reset();
        break;
      case TextAttribute::foregroundColor:
        a.foregroundColor.reset();
        break;
      case TextAttribute::paragraphStyle:
        a.paragraphStyle.reset();
        break;
      case TextAttribute::link:
        a.link.reset();
        break;
      case TextAttribute::underlineStyle:
        a.underlineStyle.reset();
        break;
      case TextAttribute::shadow:
        a.shadow.reset();
        break;
    }
  });
}

// The length is compared in UTF-16 units; since it stays equal, the run lengths still cover the
// text and need no merge.
void AttributedString::replaceAllCharacters(std::u16string utf16) {
  if (utf16.size() != text_.size()) {
    fatalError("A text of length " + std::to_string(utf16.size()) +
               " cannot replace the characters of an attributed string of length " +
               std::to_string(text_.size()));
  }
  text_ = std::move(utf16);
}

void AttributedString::replaceCharacters(TextRange range, std::string_view utf8) {
  check(range);
  // Read before the edit, while the neighbouring characters still have their runs. In an empty
  // text nothing is inherited and all fields stay unset.
  TextAttributes inherited;
  if (range.length > 0) {
    inherited = attributes(range.location);
  } else if (range.location > 0) {
    inherited = attributes(range.location - 1);
  } else if (!text_.empty()) {
    inherited = attributes(0);
  }
  replaceCharacters(range, AttributedString(utf8, inherited));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString& replacement) {
  check(range);
  // For an insertion both splits return the same index, so nothing is erased and the new runs go
  // in there. The final merge joins them to equal neighbours on either side.
  std::size_t first = splitAt(range.location);
  std::size_t last = splitAt(rangeEnd(range));
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(first),
               spans_.begin() + static_cast<std::ptrdiff_t>(last));
  spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(first), replacement.spans_.begin(),
                replacement.spans_.end());
  text_.replace(range.location, range.length, replacement.text_);
  coalesce();
}

void AttributedString::append(const AttributedString& other) {
  replaceCharacters(TextRange{text_.size(), 0}, other);
}

AttributedString AttributedString::substring(TextRange range) const {
  check(range);
  AttributedString out;
  out.text_ = text_.substr(range.location, range.length);
  std::size_t start = 0;
  for (const Span& span : spans_) {
    // Clips each run to the range: runs of 5 and 3 with {3, 4} leave 2 and 2. A run outside gives
    // from >= to and is skipped, as is every run when the range is empty.
    std::size_t from = std::max(start, range.location);
    std::size_t to = std::min(start + span.length, rangeEnd(range));
    if (from < to) out.spans_.push_back(Span{to - from, span.attributes});
    start += span.length;
  }
  out.coalesce();
  return out;
}

}  // namespace platform
