#pragma once

// PayloadJsonWriter: the compact JSON text of a widget payload written straight into one string,
// byte for byte what the JSON layer's dump() writes for the same tree, without building the
// tree: the app writes two payloads every second while it records. The payloads write their
// members in key order, as the tree keeps them.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

class PayloadJsonWriter {
 public:
  void beginObject();
  void endObject();
  /// The next member's key; a value (or an object) must follow.
  void key(std::string_view name);

  /// Throws json::EncodeError for text that is not UTF-8, as dump() does.
  void value(std::string_view text);
  /// Throws json::EncodeError for NaN and infinity, as dump() does.
  void value(double number);
  void value(std::int64_t number);
  void value(bool flag);

  /// The text written so far; the writer is empty afterwards.
  std::string take();

 private:
  std::string text_;
  bool firstMember_ = false;  // the object just begun has no member yet
};

}  // namespace korvane
