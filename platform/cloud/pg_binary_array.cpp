/*
 * Builds an array parameter in one growing buffer. The constructor reserves a zeroed header, each
 * add appends a length and, unless the element is null, its bytes, and take() fills in the header
 * last, when the element count and the presence of nulls are known.
 */
#include "platform/cloud/pg_binary_array.hpp"

#include <bit>
#include <cstring>
#include <limits>

#include "platform/foundation/fatal_error.hpp"

namespace platform::pg {
namespace {

// ndim, has-null flag, element type; then the one dimension's length and lower bound.
constexpr std::size_t kHeaderBytes = 5 * sizeof(std::uint32_t);

// Writes the most significant byte first, whatever the host's order, by filling from the last byte
// back: 258 becomes 00 00 01 02.
void storeUint32(char* at, std::uint32_t value) {
  for (int i = 3; i >= 0; --i, value >>= 8) at[i] = static_cast<char>(value & 0xFF);
}

}  // namespace

PgBinaryArray::PgBinaryArray(Element element) : element_(element), bytes_(kHeaderBytes, '\0') {}

void PgBinaryArray::expect(Element element) const {
  if (element != element_) fatalError("PgBinaryArray: an element of another type");
}

void PgBinaryArray::appendUint32(std::uint32_t value) {
  char out[4];
  storeUint32(out, value);
  bytes_.append(out, sizeof out);
}

void PgBinaryArray::appendUint64(std::uint64_t value) {
  appendUint32(static_cast<std::uint32_t>(value >> 32));
  appendUint32(static_cast<std::uint32_t>(value));
}

void PgBinaryArray::addText(std::string_view text) {
  expect(Element::text);
  // The length travels as a signed 32-bit number, in which a negative value means null.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    fatalError("PgBinaryArray: a text longer than the wire format carries");
  }
  appendUint32(static_cast<std::uint32_t>(text.size()));
  bytes_.append(text);
  ++count_;
}

void PgBinaryArray::addFloat8(double value) {
  expect(Element::float8);
  appendUint32(8);
  appendUint64(std::bit_cast<std::uint64_t>(value));
  ++count_;
}

void PgBinaryArray::addInt64(std::int64_t value) {
  expect(Element::int64);
  appendUint32(8);
  appendUint64(static_cast<std::uint64_t>(value));
  ++count_;
}

void PgBinaryArray::addBoolean(bool value) {
  expect(Element::boolean);
  appendUint32(1);
  bytes_ += value ? '\1' : '\0';
  ++count_;
}

// No expect() here: a null has no bytes, so it fits an array of any element type.
void PgBinaryArray::addNull() {
  appendUint32(0xFFFFFFFFu);  // length -1
  hasNull_ = true;
  ++count_;
}

std::string PgBinaryArray::take() && {
  // Cuts the header from 20 bytes to 12, so the writes at offsets 12 and 16 below must stay in the
  // branch for a filled array.
  if (count_ == 0) bytes_.resize(3 * sizeof(std::uint32_t));  // the empty array has no dimension
  char* header = bytes_.data();
  if (count_ == 0) {
    storeUint32(header, 0);
  } else {
    storeUint32(header, 1);
    storeUint32(header + 12, count_);
    storeUint32(header + 16, 1);
  }
  storeUint32(header + 4, hasNull_ ? 1 : 0);
  storeUint32(header + 8, static_cast<std::uint32_t>(element_));
  return std::move(bytes_);
}

}  // namespace platform::pg
