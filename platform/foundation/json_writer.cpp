#include "platform/foundation/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/foundation/json.hpp"

namespace platform::json {

namespace {

// How each byte is written: 0 as it is, kUtf8Lead as the start of a UTF-8 sequence to check,
// otherwise escaped, with the letter that follows the backslash ('u' for the control characters
// without a short form). One lookup per byte: most texts are plain ASCII, written in one append.
constexpr char kUtf8Lead = 1;
constexpr std::array<char, 256> kJsonWriterBytes = [] {
  std::array<char, 256> bytes{};
  for (int c = 0; c < 0x20; ++c) bytes[c] = 'u';
  for (int c = 0x80; c < 0x100; ++c) bytes[c] = kUtf8Lead;
  bytes['\b'] = 'b';
  bytes['\f'] = 'f';
  bytes['\n'] = 'n';
  bytes['\r'] = 'r';
  bytes['\t'] = 't';
  bytes['"'] = '"';
  bytes['\\'] = '\\';
  return bytes;
}();

// Whether any of the eight bytes in `word` is written otherwise than as it is (see above): a
// control character, a quote, a backslash or a byte from 0x80. Tested a word at a time, the
// plain ASCII run of a text is found in an eighth of the steps.
constexpr bool hasSpecialByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const auto hasZeroByte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighBits) != 0; };
  const bool control = ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
  return (word & kHighBits) != 0 || control || hasZeroByte(word ^ (kOnes * '"')) ||
         hasZeroByte(word ^ (kOnes * '\\'));
}

// The end of the run of bytes from `from` on that are written as they are.
std::size_t plainRunEnd(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (std::uint64_t word = 0; i + sizeof word <= text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (hasSpecialByte(word)) break;
  }
  while (i < text.size() && kJsonWriterBytes[static_cast<unsigned char>(text[i])] == 0) ++i;
  return i;
}

// How the UTF-8 sequence that starts at a byte from 0x80 reads: `length` bytes that are one
// character, or else the `length` bytes of a broken one. It breaks at its lead byte (`badLead`,
// length 1), at a later byte (left out of `length`: a new sequence may start there) or at the
// end of the text (`truncated`).
struct JsonWriterUtf8Sequence {
  std::size_t length = 0;
  bool valid = false;
  bool badLead = false;
  bool truncated = false;
};

// The well-formed sequences of Unicode's table 3-7: no overlong forms, no surrogates, nothing
// above U+10FFFF. The second byte's range depends on the first; the rest are 80..BF.
JsonWriterUtf8Sequence readWriterUtf8Sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;   // below: overlong
    if (lead == 0xED) secondHigh = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;   // below: overlong
    if (lead == 0xF4) secondHigh = 0x8F;  // above: beyond U+10FFFF
  } else {
    // A continuation byte, C0, C1 (overlong) or F5..FF (beyond U+10FFFF) starts no character.
    return {1, false, true, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i == text.size()) return {i, false, false, true};
    const unsigned char low = i == 1 ? secondLow : 0x80;
    const unsigned char high = i == 1 ? secondHigh : 0xBF;
    if (byte(at + i) < low || byte(at + i) > high) return {i, false, false, false};
  }
  return {length, true, false, false};
}

[[noreturn]] void throwWriterInvalidUtf8(std::string_view text, std::size_t at,
                                         const JsonWriterUtf8Sequence& sequence) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto hex = [](unsigned char b) { return std::string{kHex[b >> 4], kHex[b & 0xF]}; };
  if (sequence.truncated) {
    throw EncodeError("cannot write JSON: incomplete UTF-8 string; last byte: 0x" +
                      hex(static_cast<unsigned char>(text.back())));
  }
  const std::size_t bad = sequence.badLead ? at : at + sequence.length;
  throw EncodeError("cannot write JSON: invalid UTF-8 byte at index " + std::to_string(bad) +
                    ": 0x" + hex(static_cast<unsigned char>(text[bad])));
}

// `text` in double quotes with quote, backslash and the control characters escaped; everything
// else, UTF-8 included, as it is. Invalid UTF-8 throws, or is written as U+FFFD per broken
// sequence when `replaceInvalid`.
void appendWriterText(std::string& out, std::string_view text, bool replaceInvalid) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);  // most texts need no escape
  out += '"';
  std::size_t runStart = 0;  // bytes from here on are written as they are, in one append
  std::size_t i = 0;
  while (true) {
    i = plainRunEnd(text, i);
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    const char escape = kJsonWriterBytes[c];
    if (escape == kUtf8Lead) {
      const JsonWriterUtf8Sequence sequence = readWriterUtf8Sequence(text, i);
      if (!sequence.valid) {
        if (!replaceInvalid) throwWriterInvalidUtf8(text, i, sequence);
        out.append(text, runStart, i - runStart);
        out += "\xEF\xBF\xBD";
        runStart = i + sequence.length;
      }
      i += sequence.length;
      continue;
    }
    out.append(text, runStart, i - runStart);
    out += '\\';
    out += escape;
    if (escape == 'u') {
      out += "00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
    runStart = ++i;
  }
  out.append(text, runStart);
  out += '"';
}

void appendWriterDouble(std::string& out, double number) {
  if (!std::isfinite(number)) throw EncodeError("a non-finite number has no JSON form");
  // The library's shortest-digits formatter, which has always made the layer's numbers: a
  // stored file keeps its bytes across versions. Its digits are not always the very shortest
  // (91.77821900000001 where 91.778219 reads back too), but they always read back.
  std::array<char, 64> buffer{};
  char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  out.append(buffer.data(), end);
}

template <class Integer>
void appendWriterInteger(std::string& out, Integer number) {
  std::array<char, 24> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  out.append(buffer.data(), written.ptr);
}

}  // namespace

void Writer::beginObject() {
  open('{');
}

void Writer::endObject() {
  close('}');
}

void Writer::beginArray() {
  open('[');
}

void Writer::endArray() {
  close(']');
}

void Writer::key(std::string_view name) {
  beginItem();
  appendWriterText(text_, name, /*replaceInvalid=*/false);
  text_ += indent_ < 0 ? ":" : ": ";
  afterKey_ = true;
}

void Writer::value(std::string_view text) {
  beforeValue();
  appendWriterText(text_, text, /*replaceInvalid=*/false);
}

void Writer::valueReplacingInvalidUtf8(std::string_view text) {
  beforeValue();
  appendWriterText(text_, text, /*replaceInvalid=*/true);
}

void Writer::value(double number) {
  beforeValue();
  appendWriterDouble(text_, number);
}

void Writer::value(std::int64_t number) {
  beforeValue();
  appendWriterInteger(text_, number);
}

void Writer::value(std::uint64_t number) {
  beforeValue();
  appendWriterInteger(text_, number);
}

void Writer::value(bool flag) {
  beforeValue();
  text_ += flag ? "true" : "false";
}

void Writer::null() {
  beforeValue();
  text_ += "null";
}

void Writer::tree(const Json& node) {
  switch (node.type()) {
    case Json::value_t::object:
      beginObject();
      for (const auto& [name, member] : node.get_ref<const Json::object_t&>()) {
        key(name);
        tree(member);
      }
      endObject();
      break;
    case Json::value_t::array:
      beginArray();
      for (const Json& element : node.get_ref<const Json::array_t&>()) tree(element);
      endArray();
      break;
    case Json::value_t::string:
      value(std::string_view(node.get_ref<const Json::string_t&>()));
      break;
    case Json::value_t::boolean:
      value(node.get_ref<const Json::boolean_t&>());
      break;
    case Json::value_t::number_integer:
      value(std::int64_t{node.get_ref<const Json::number_integer_t&>()});
      break;
    case Json::value_t::number_unsigned:
      value(std::uint64_t{node.get_ref<const Json::number_unsigned_t&>()});
      break;
    case Json::value_t::number_float:
      value(node.get_ref<const Json::number_float_t&>());
      break;
    case Json::value_t::null:
      null();
      break;
    case Json::value_t::binary:
    case Json::value_t::discarded:
      // Neither is made by parse() nor by the project's code: nothing reads them back as JSON.
      throw EncodeError(std::string("a ") + node.type_name() + " value has no JSON form");
  }
}

std::string Writer::take() {
  depth_ = 0;
  empty_ = false;
  afterKey_ = false;
  return std::exchange(text_, {});
}

void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
  } else if (depth_ > 0) {
    beginItem();  // an array's element
  }
}

void Writer::beginItem() {
  if (!empty_) text_ += ',';
  empty_ = false;
  if (indent_ >= 0) {
    text_ += '\n';
    text_.append(static_cast<std::size_t>(depth_) * static_cast<std::size_t>(indent_), ' ');
  }
}

void Writer::open(char bracket) {
  beforeValue();
  if (depth_ >= kMaxNestingDepth) {
    throw EncodeError("arrays and objects nested deeper than " + std::to_string(kMaxNestingDepth) +
                      " levels");
  }
  text_ += bracket;
  ++depth_;
  empty_ = true;
}

void Writer::close(char bracket) {
  --depth_;
  if (!empty_ && indent_ >= 0) {
    text_ += '\n';
    text_.append(static_cast<std::size_t>(depth_) * static_cast<std::size_t>(indent_), ' ');
  }
  text_ += bracket;
  empty_ = false;
}

}  // namespace platform::json
