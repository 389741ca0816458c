#pragma once

// platform::json::Writer: JSON text written value by value straight into one string, without
// building a tree. It holds the JSON layer's only rules for writing numbers and strings: dump()
// writes every tree through it, so a payload written member by member has the very bytes dump()
// writes for its tree.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/json_fwd.hpp"

namespace platform::json {

/// Writes members and elements in the order they are given, so a caller that wants dump()'s
/// bytes for an object writes its members in key order, as the tree keeps them. A key is followed
/// by exactly one value (or container). Every value refused by dump() is refused here, with the
/// same EncodeError: NaN and infinity, text that is not UTF-8, and containers nested deeper than
/// kMaxNestingDepth. After an error the text is incomplete: take() and drop it.
class Writer {
 public:
  /// Compact text by default; `indent` >= 0 pretty-prints with that many blanks per level, as
  /// dump(value, indent) does.
  explicit Writer(int indent = -1) : indent_(indent) { text_.reserve(kInitialCapacity); }

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  /// The next member's key; a value, an object or an array must follow.
  void key(std::string_view name);

  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  /// Written with the fewest digits the layer's formatter finds that read back as the same double
  /// (at most 17), with ".0" on whole numbers so it reads back as a double: "307.0", "0.25",
  /// "1e-05", "1.5e+16".
  void value(double number);
  void value(std::int64_t number);
  void value(std::uint64_t number);
  void value(bool flag);
  /// Other integer types would convert silently to one of the above (or to bool): say which.
  template <std::integral Integer>
  void value(Integer) = delete;
  void null();
  /// A whole tree as a value, exactly as dump() writes it.
  void tree(const Json& node);

  /// A string value with invalid UTF-8 shown as U+FFFD instead of refused: for error messages
  /// that quote what could not be read.
  void valueReplacingInvalidUtf8(std::string_view text);

  /// The text written so far; the writer is empty afterwards.
  std::string take();

 private:
  // Room for a small payload's whole text: most are written in one allocation, not four.
  static constexpr std::size_t kInitialCapacity = 256;

  void beforeValue();
  void beginItem();
  void open(char bracket);
  void close(char bracket);

  std::string text_;
  int indent_;             // blanks per level, or negative for compact text
  int depth_ = 0;          // containers open around the next item
  bool empty_ = false;     // the innermost open container has no item yet
  bool afterKey_ = false;  // a key was written and waits for its value
};

}  // namespace platform::json
