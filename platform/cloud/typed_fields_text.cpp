/*
 * Writes typed cloud fields as compact JSON and reads them back, with a short path for plain text.
 * Each field is an object with one member that names its kind, as in {"n":{"int":5}}. The short
 * reader has no errors of its own: whatever it doesn't recognise makes it return nothing, and
 * parseFieldsText() then hands the whole text to the JSON wrapper, which alone decides what is
 * malformed.
 */
#include "platform/cloud/typed_fields_text.hpp"

#include <charconv>
#include <cmath>
#include <optional>

namespace platform {
namespace {

/// True when the text goes between quotes as it is: printable ASCII without quote or backslash.
bool isPlainJsonText(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

void appendJsonString(std::string& out, const std::string& text) {
  if (isPlainJsonText(text)) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += json::dump(json::Json(text));
  }
}

// The value must be finite; both callers check. to_chars() writes the shortest digits that read
// back as the same double, at most 24 characters, so the buffer is large enough. 3 comes out as
// 3.0, while 0.5 and 1e+30 stay as they are.
void appendJsonDouble(std::string& out, double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::string_view written(digits, static_cast<std::size_t>(end - digits));
  out += written;
  // A whole number keeps a fraction, as the JSON wrapper writes it: the text still reads as a
  // double wherever it is read as plain JSON.
  if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
}

/// Reads the form the server writes; none for anything else, which the JSON wrapper then reads
/// (or rejects).
class PlainFieldsReader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit PlainFieldsReader(std::string_view text) : text_(text) {}

  std::optional<CloudFields> read() {
    CloudFields fields;
    if (!take('{')) return std::nullopt;
    if (take('}')) return finished(std::move(fields));
    // Each turn reads one "name":{"kind":value}. A trailing comma starts another turn, where
    // string() finds no quote and the read gives up.
    do {
      auto name = string();
      if (!name || !take(':') || !take('{')) return std::nullopt;
      auto kind = string();
      if (!kind || !take(':')) return std::nullopt;
      auto value = valueOf(*kind);
      if (!value || !take('}')) return std::nullopt;
      // A repeated name is refused here, leaving it to the wrapper to settle which value counts.
      if (!fields.emplace(std::string(*name), std::move(*value)).second) return std::nullopt;
    } while (take(','));
    if (!take('}')) return std::nullopt;
    return finished(std::move(fields));
  }

 private:
  // Only blanks may follow the closing brace.
  std::optional<CloudFields> finished(CloudFields fields) {
    skipBlanks();
    if (at_ != text_.size()) return std::nullopt;
    return fields;
  }

  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }

  // On a mismatch only blanks are consumed, so the caller can try another character at the same
  // place, as read() does with '}' and then ','.
  bool take(char c) {
    skipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // Returns a view into the text, which callers copy if they keep it. The search ignores escapes,
  // yet an escaped quote cannot slip through: in "a\"b" the content found is a\, and its backslash
  // fails the plain test.
  std::optional<std::string_view> string() {
    if (!take('"')) return std::nullopt;
    const std::size_t start = at_;
    const std::size_t end = text_.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view content = text_.substr(start, end - start);
    if (!isPlainJsonText(content)) return std::nullopt;
    at_ = end + 1;
    return content;
  }

  /// A JSON number's text (no sign but '-', no leading zeros, digits around the point).
  std::optional<std::string_view> number(bool integral) {
    skipBlanks();
    const std::size_t start = at_;
    // Consumes a run of digits and returns its length; 0 tells that a required digit is missing.
    auto digits = [this] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - from;
    };
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const std::size_t first = at_;
    const std::size_t whole = digits();
    // first lies past the minus sign, so 007 and -07 are both refused while 0 and -0 pass.
    if (whole == 0 || (whole > 1 && text_[first] == '0')) return std::nullopt;
    // For integers reading stops at the point: 1.5 yields 1, and then read() finds '.' where it
    // needs '}' and gives up.
    if (!integral && at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (digits() == 0) return std::nullopt;
    }
    if (!integral && at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (digits() == 0) return std::nullopt;
    }
    return text_.substr(start, at_ - start);
  }

  /// A number with a fraction or an exponent; a whole number is left to the JSON wrapper, which
  /// takes it only when it is exactly a double.
  std::optional<double> realNumber() {
    auto text = number(/*integral=*/false);
    if (!text || text->find_first_of(".eE") == std::string_view::npos) return std::nullopt;
    double value = 0;
    // A number out of range, such as 1e999, is reported as an error and left to the wrapper.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value)) {
      return std::nullopt;
    }
    return value;
  }

  std::optional<CloudFieldValue> valueOf(std::string_view kind) {
    if (kind == "int") {
      auto text = number(/*integral=*/true);
      std::int64_t value = 0;
      if (!text) return std::nullopt;
      // 9223372036854775808 is one above the largest 64-bit value, so it fails here instead of
      // wrapping round.
      const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
      if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
      return CloudFieldValue(value);
    }
    if (kind == "double") {
      auto value = realNumber();
      if (!value) return std::nullopt;
      return CloudFieldValue(*value);
    }
    if (kind == "date") {
      auto value = realNumber();
      if (!value) return std::nullopt;
      return CloudFieldValue(CloudDate{Date{*value}});
    }
    if (kind == "string") {
      auto value = string();
      if (!value) return std::nullopt;
      return CloudFieldValue(std::string(*value));
    }
    if (kind == "null") {
      skipBlanks();
      // at_ never passes the end, so substr() cannot throw; a shorter rest simply doesn't match.
      // In truex the x is caught by read(), which needs '}' next.
      if (text_.substr(at_, 4) != "true") return std::nullopt;
      at_ += 4;
      return CloudFieldValue(std::monostate{});
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

void appendFieldsText(std::string& out, const CloudFields& fields) {
  out += '{';
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, name);
    out += ":{";
    // The kind names must match those in valueOf(). A new value type without a branch here would
    // still compile and write an empty object.
    std::visit(
        [&out](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            out += "\"null\":true";
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            out += "\"int\":";
            out += std::to_string(v);
          } else if constexpr (std::is_same_v<T, double>) {
            // The store keeps no NaN or infinity (SQLite turns them into NULL); neither does this.
            if (std::isfinite(v)) {
              out += "\"double\":";
              appendJsonDouble(out, v);
            } else {
              out += "\"null\":true";
            }
          } else if constexpr (std::is_same_v<T, std::string>) {
            out += "\"string\":";
            appendJsonString(out, v);
          } else if constexpr (std::is_same_v<T, CloudDate>) {
            // The throw leaves the part already appended in out, so a caller that catches it must
            // discard that text.
            if (!std::isfinite(v.date.sinceReferenceDate)) {
              throw json::EncodeError("A date is not a finite number");
            }
            out += "\"date\":";
            appendJsonDouble(out, v.date.sinceReferenceDate);
          }
        },
        value);
    out += '}';
  }
  out += '}';
}

CloudFields parseFieldsText(std::string_view text) {
  if (auto plain = PlainFieldsReader(text).read()) return std::move(*plain);
  return decodeFields(json::parse(text));
}

CloudFields parseReadableFieldsText(std::string_view text) {
  try {
    // Goes straight to the tree, because the short reader gives all fields or none and cannot tell
    // which were readable.
    return decodeReadableFields(json::parse(text));
  } catch (const json::DecodeError&) {
    return {};
  }
}

}  // namespace platform
