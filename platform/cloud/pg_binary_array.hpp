#pragma once

// One-dimensional PostgreSQL arrays in the binary wire format: a batch of rows travels as a few
// array parameters of one statement ("unnest($1::text[], ...)"), with no quoting to write or
// parse and no temporary table to fill.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::pg {

class PgBinaryArray {
 public:
  /// The element types a batch uses, by their type identifiers in the server's catalogue.
  enum class Element : std::uint32_t { boolean = 16, int64 = 20, text = 25, float8 = 701 };

  explicit PgBinaryArray(Element element);

  // Each add must be of the array's element type (a programming error otherwise).
  void addText(std::string_view text);
  void addFloat8(double value);  // NaN and infinities travel as they are
  void addInt64(std::int64_t value);
  void addBoolean(bool value);
  void addNull();

  std::size_t size() const { return count_; }
  /// The parameter's bytes; the array cannot be added to afterwards.
  std::string take() &&;

 private:
  void expect(Element element) const;
  void appendUint32(std::uint32_t value);
  void appendUint64(std::uint64_t value);

  Element element_;
  std::string bytes_;  // the header (patched by take()), then each element's length and bytes
  std::uint32_t count_ = 0;
  bool hasNull_ = false;
};

}  // namespace platform::pg
