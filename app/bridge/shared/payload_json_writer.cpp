#include "app/bridge/shared/payload_json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/json.hpp"

namespace korvane {

namespace {

namespace json = platform::json;

// A number the way the JSON layer writes a float: the shortest digits that read back, as plain
// decimals from 1e-4 up to 15 integer digits ("307.0", "0.25"), else with an exponent of at
// least two digits ("1e-05", "1.5e+16").
void appendPayloadNumber(std::string& text, double number) {
  if (number == 0) {
    text += std::signbit(number) ? "-0.0" : "0.0";
    return;
  }
  std::array<char, 32> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                     std::chars_format::scientific);
  std::string_view scientific(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  if (scientific.front() == '-') {
    text += '-';
    scientific.remove_prefix(1);
  }
  const std::size_t e = scientific.find('e');
  std::string digits(scientific.substr(0, e));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int k = static_cast<int>(digits.size());
  const int n = std::atoi(scientific.data() + e + 1) + 1;  // the decimal point's place in digits
  constexpr int kMinExponent = -4;
  constexpr int kMaxExponent = 15;
  if (k <= n && n <= kMaxExponent) {
    text += digits;
    text.append(static_cast<std::size_t>(n - k), '0');
    text += ".0";
  } else if (0 < n && n <= kMaxExponent) {
    text.append(digits, 0, static_cast<std::size_t>(n));
    text += '.';
    text.append(digits, static_cast<std::size_t>(n));
  } else if (kMinExponent < n && n <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-n), '0');
    text += digits;
  } else {
    text += digits.front();
    if (k > 1) {
      text += '.';
      text.append(digits, 1);
    }
    const int exponent = n - 1;
    text += exponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
  }
}

// ASCII text escaped as the JSON layer escapes it: quote, backslash and the control characters.
void appendPayloadAscii(std::string& text, std::string_view ascii) {
  static constexpr char kHex[] = "0123456789abcdef";
  text += '"';
  for (const char c : ascii) {
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\b':
        text += "\\b";
        break;
      case '\f':
        text += "\\f";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          text += "\\u00";
          text += kHex[(c >> 4) & 0xf];
          text += kHex[c & 0xf];
        } else {
          text += c;
        }
    }
  }
  text += '"';
}

}  // namespace

void PayloadJsonWriter::beginObject() {
  text_ += '{';
  firstMember_ = true;
}

void PayloadJsonWriter::endObject() {
  text_ += '}';
  firstMember_ = false;
}

void PayloadJsonWriter::key(std::string_view name) {
  if (!firstMember_) text_ += ',';
  firstMember_ = false;
  value(name);
  text_ += ':';
}

void PayloadJsonWriter::value(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // The numbers and times are ASCII; other text (a unit title in another script) is checked and
  // written by the JSON layer itself.
  if (ascii) {
    appendPayloadAscii(text_, text);
  } else {
    text_ += json::dump(json::Json(std::string(text)));
  }
}

void PayloadJsonWriter::value(double number) {
  if (!std::isfinite(number))
    throw json::EncodeError("cannot write the number " + std::to_string(number));
  appendPayloadNumber(text_, number);
}

void PayloadJsonWriter::value(std::int64_t number) {
  std::array<char, 24> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  text_.append(buffer.data(), written.ptr);
}

void PayloadJsonWriter::value(bool flag) {
  text_ += flag ? "true" : "false";
}

std::string PayloadJsonWriter::take() {
  firstMember_ = false;
  return std::exchange(text_, {});
}

}  // namespace korvane
