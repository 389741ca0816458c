#include "app/services/export/xml_writer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

namespace korvane {
namespace {

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";

// Bytes that need a look: the five escaped characters, the line feed and carriage return (which
// a reader would normalise if written raw), controls and every non-ASCII byte (which must be
// checked as UTF-8).
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = c != '\t';
  for (int c = 0x80; c < 0x100; ++c) table[c] = true;
  for (char c : {'&', '<', '>', '\'', '"'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// Length of the well-formed UTF-8 sequence at the start of `text` holding a character XML 1.0
// allows, or 0 when the bytes there must be dropped (with `skip` set to how many).
std::size_t validSequence(std::string_view text, std::size_t& skip) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    skip = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < length && i < text.size(); ++i) {
    if ((byte(i) & 0xC0) != 0x80) break;
    codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  }
  if (i < length) {  // truncated sequence: drop what was read of it
    skip = i;
    return 0;
  }
  const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (overlong || surrogate || codePoint > 0x10FFFF || codePoint == 0xFFFE || codePoint == 0xFFFF) {
    skip = length;
    return 0;
  }
  return length;
}

}  // namespace

XmlWriter::XmlWriter(TextOutput& output) : output_(output) {
  output_.append(kDeclaration);
}

void XmlWriter::appendEscaped(std::string_view text, TextOutput& output) {
  std::size_t start = 0;  // first character not yet written
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!kSpecial[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t skip = 0;
      const std::size_t length = validSequence(text.substr(i), skip);
      if (length > 0) {
        i += length;
        continue;
      }
      output.append(text.substr(start, i - start));
      i += skip;
      start = i;
      continue;
    }
    output.append(text.substr(start, i - start));
    switch (c) {
      case '&':
        output.append("&amp;");
        break;
      case '<':
        output.append("&lt;");
        break;
      case '>':
        output.append("&gt;");
        break;
      case '\'':
        output.append("&apos;");
        break;
      case '"':
        output.append("&quot;");
        break;
      case '\n':
        output.append("&#10;");
        break;
      case '\r':
        output.append("&#13;");
        break;
      default:  // a control character XML cannot hold: dropped
        break;
    }
    ++i;
    start = i;
  }
  output.append(text.substr(start));
}

std::string XmlWriter::escaped(std::string_view text) {
  StringTextOutput output;
  appendEscaped(text, output);
  return output.text();
}

void XmlWriter::openChild() {
  if (names_.empty()) return;
  assert(state_ != Open::value && "an element gets a value or children, never both");
  if (state_ == Open::startTag) output_.append(">\n");
  state_ = Open::children;
}

void XmlWriter::startElement(std::string_view name,
                             std::initializer_list<XmlAttribute> attributes) {
  openChild();
  char* tabs = output_.reserve(names_.size());
  std::fill_n(tabs, names_.size(), '\t');
  output_.commit(names_.size());
  output_.append('<');
  output_.append(name);
  // The few attributes of an element are sorted by key, whatever order they came in.
  std::array<XmlAttribute, 8> sorted;
  assert(attributes.size() <= sorted.size());
  const std::size_t count = std::min(attributes.size(), sorted.size());
  std::copy_n(attributes.begin(), count, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + count,
            [](const XmlAttribute& a, const XmlAttribute& b) { return a.key < b.key; });
  for (std::size_t i = 0; i < count; ++i) {
    output_.append(' ');
    output_.append(sorted[i].key);
    output_.append("=\"");
    appendEscaped(sorted[i].value, output_);
    output_.append('"');
  }
  names_.emplace_back(name);
  state_ = Open::startTag;
}

void XmlWriter::startValue() {
  assert(!names_.empty() && state_ != Open::children);
  if (state_ == Open::startTag) {
    output_.append('>');
    state_ = Open::value;
  }
}

void XmlWriter::appendValue(std::string_view text) {
  startValue();
  appendEscaped(text, output_);
}

void XmlWriter::appendPlainValue(std::string_view text) {
  startValue();
  output_.append(text);
}

void XmlWriter::endElement() {
  assert(!names_.empty());
  switch (state_) {
    case Open::startTag:
      output_.append(" />");
      break;
    case Open::value:
      output_.append("</");
      output_.append(names_.back());
      output_.append('>');
      break;
    case Open::children: {
      const std::size_t depth = names_.size() - 1;
      char* tabs = output_.reserve(depth);
      std::fill_n(tabs, depth, '\t');
      output_.commit(depth);
      output_.append("</");
      output_.append(names_.back());
      output_.append('>');
      break;
    }
  }
  names_.pop_back();
  state_ = Open::children;
  if (!names_.empty()) output_.append('\n');
}

void XmlWriter::valueElement(std::string_view name, std::string_view value,
                             std::initializer_list<XmlAttribute> attributes) {
  startElement(name, attributes);
  appendValue(value);
  endElement();
}

void XmlWriter::emptyElement(std::string_view name,
                             std::initializer_list<XmlAttribute> attributes) {
  startElement(name, attributes);
  endElement();
}

void XmlWriter::finish() {
  while (!names_.empty()) endElement();
}

}  // namespace korvane
