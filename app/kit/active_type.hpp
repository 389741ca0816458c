#pragma once

// The values of the tappable-link label: the kinds of element it finds (ActiveType), what it
// found (ActiveElement) and where (ActiveElementEntry, a range in UTF-16 units of its text).

#include <cstddef>
#include <functional>
#include <string>

#include "platform/graphics/text_index.hpp"

namespace korvane {

class ActiveType {
 public:
  enum class Kind { mention, hashtag, url, custom };

  static ActiveType mention() { return ActiveType(Kind::mention, {}); }
  static ActiveType hashtag() { return ActiveType(Kind::hashtag, {}); }
  static ActiveType url() { return ActiveType(Kind::url, {}); }
  static ActiveType custom(std::string pattern) {
    return ActiveType(Kind::custom, std::move(pattern));
  }

  Kind kind() const { return kind_; }
  /// The regular expression of the type: the given one for a custom type.
  const std::string& pattern() const;

  /// Built-in kinds are equal by kind; custom types by their pattern text.
  bool operator==(const ActiveType& other) const {
    return kind_ == other.kind_ && (kind_ != Kind::custom || custom_ == other.custom_);
  }

 private:
  ActiveType(Kind kind, std::string pattern) : kind_(kind), custom_(std::move(pattern)) {}
  Kind kind_;
  std::string custom_;  // the pattern of a custom type; empty otherwise
};

struct ActiveTypeHash {
  /// A built-in type hashes as its kind, a custom one as its pattern.
  std::size_t operator()(const ActiveType& type) const {
    return type.kind() == ActiveType::Kind::custom ? std::hash<std::string>{}(type.pattern())
                                                   : static_cast<std::size_t>(type.kind());
  }
};

/// What was found. A web address keeps its full text and the text shown (shortened or not).
struct ActiveElement {
  ActiveType::Kind kind = ActiveType::Kind::custom;
  std::string text;     // the mention, hashtag, custom text, or the full web address
  std::string trimmed;  // a web address as shown; the same as text for every other kind

  /// The element a type makes of a text.
  static ActiveElement make(const ActiveType& type, std::string text) {
    return ActiveElement{type.kind(), text, text};
  }
  static ActiveElement url(std::string original, std::string trimmed) {
    return ActiveElement{ActiveType::Kind::url, std::move(original), std::move(trimmed)};
  }
  bool operator==(const ActiveElement&) const = default;
};

struct ActiveElementEntry {
  platform::TextRange range;  // UTF-16 units of the label's text
  ActiveElement element;
  ActiveType type;
};

}  // namespace korvane
