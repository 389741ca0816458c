#include "app/services/export/xml_writer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace korvane {
namespace {

using namespace std::string_view_literals;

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

bool xmlNeedsNoEscaping(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return kSpecial[static_cast<unsigned char>(c)]; });
}

// The pieces of a tag are texts and single characters. Each tag is copied into one reservation
// of the output, where the compiler sees every piece's size but the names' and values'.
std::size_t xmlPieceSize(std::string_view text) {
  return text.size();
}
std::size_t xmlPieceSize(char) {
  return 1;
}

char* xmlPieceCopy(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}
char* xmlPieceCopy(char* out, char c) {
  *out = c;
  return out + 1;
}

// After an element, a line feed, but none after the root.
std::string_view xmlLineEnd(std::size_t depthAfter) {
  return depthAfter > 0 ? "\n" : "";
}

/// `tabs` tab characters, then the pieces.
template <typename... Pieces>
void appendXmlPieces(TextOutput& output, std::size_t tabs, Pieces... pieces) {
  const std::size_t total = tabs + (xmlPieceSize(pieces) + ...);
  if (total > TextOutput::kBufferSize) {  // a name or value longer than the whole buffer
    for (std::size_t i = 0; i < tabs; ++i) output.append('\t');
    (output.append(pieces), ...);
    return;
  }
  char* out = output.reserve(total);
  for (std::size_t i = 0; i < tabs; ++i) *out++ = '\t';
  ((out = xmlPieceCopy(out, pieces)), ...);
  output.commit(total);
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
  if (depth_ == 0) return;
  assert(state_ != Open::value && "an element gets a value or children, never both");
  if (state_ == Open::startTag) appendXmlPieces(output_, 0, '>', '\n');
  state_ = Open::children;
}

void XmlWriter::pushName(std::string_view name) {
  // The strings stay when their elements end, so a name reuses the room of an earlier one.
  if (depth_ == names_.size()) {
    names_.emplace_back(name);
  } else {
    names_[depth_].assign(name);
  }
  ++depth_;
}

void XmlWriter::startElement(std::string_view name,
                             std::initializer_list<XmlAttribute> attributes) {
  openChild();
  appendXmlPieces(output_, depth_, '<', name);
  // The few attributes of an element are sorted by key, whatever order they came in (an
  // insertion sort of pointers: nothing to set up for two or three).
  std::array<const XmlAttribute*, 8> sorted;
  assert(attributes.size() <= sorted.size());
  const std::size_t count = std::min(attributes.size(), sorted.size());
  for (std::size_t i = 0; i < count; ++i) {
    const XmlAttribute* attribute = attributes.begin() + i;
    std::size_t j = i;
    for (; j > 0 && attribute->key < sorted[j - 1]->key; --j) sorted[j] = sorted[j - 1];
    sorted[j] = attribute;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const XmlAttribute& attribute = *sorted[i];
    if (xmlNeedsNoEscaping(attribute.value)) {
      appendXmlPieces(output_, 0, ' ', attribute.key, "=\""sv, attribute.value, '"');
    } else {
      appendXmlPieces(output_, 0, ' ', attribute.key, "=\""sv);
      appendEscaped(attribute.value, output_);
      output_.append('"');
    }
  }
  pushName(name);
  state_ = Open::startTag;
}

void XmlWriter::startValue() {
  assert(depth_ > 0 && state_ != Open::children);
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
  assert(depth_ > 0);
  --depth_;
  const std::string_view name = names_[depth_];
  const std::string_view lineEnd = xmlLineEnd(depth_);
  switch (state_) {
    case Open::startTag:
      appendXmlPieces(output_, 0, " />"sv, lineEnd);
      break;
    case Open::value:
      appendXmlPieces(output_, 0, "</"sv, name, '>', lineEnd);
      break;
    case Open::children:
      appendXmlPieces(output_, depth_, "</"sv, name, '>', lineEnd);
      break;
  }
  state_ = Open::children;
}

void XmlWriter::plainValueElement(std::string_view name, std::string_view value) {
  openChild();
  appendXmlPieces(output_, depth_, '<', name, '>', value, "</"sv, name, '>', xmlLineEnd(depth_));
  state_ = Open::children;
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
  while (depth_ > 0) endElement();
}

}  // namespace korvane
