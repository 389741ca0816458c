#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/export/text_output.hpp"

namespace korvane {

struct XmlAttribute {
  std::string_view key;
  std::string_view value;
};

/// Writes an XML document element by element straight into a TextOutput, with the text rules
/// of the exported GPX and KML files:
///
///   <?xml version="1.0" encoding="utf-8" standalone="no"?>   then a line feed
///   one tab of indentation per ancestor element
///   attributes sorted by key:            <trkpt lat="1.0" lon="2.0">
///   no value, no children:               <description />
///   a value (possibly empty):            <name>A &amp; B</name>      <coordinates></coordinates>
///   children: ">" and a line feed, each child followed by a line feed, then the indented
///   closing tag; no line feed after the root.
///
/// Values and attribute values are escaped: & < > ' ", the line feed and the carriage return
/// become &amp; &lt; &gt; &apos; &quot; &#10; &#13; (a raw carriage return would reach readers
/// as a line feed). What XML 1.0 cannot hold at all (control characters other than tab,
/// line feed and carriage return, U+FFFE, U+FFFF, bytes that are not UTF-8) is dropped first,
/// so every document is well-formed whatever text a user typed.
///
/// States: an element's start tag stays open ("<name attrs") until the element gets a value,
/// a child, or its end; then it is closed in one of the three forms above. An element never
/// gets both a value and children (checked in debug builds).
class XmlWriter {
 public:
  /// Writes the declaration line.
  explicit XmlWriter(TextOutput& output);

  void startElement(std::string_view name, std::initializer_list<XmlAttribute> attributes = {});
  /// Appends to the value of the element started last; a value may come in several pieces.
  void appendValue(std::string_view text);
  /// Appends a value piece known to need no escaping (numbers, formatted dates).
  void appendPlainValue(std::string_view text);
  /// Starts the element's value even if nothing is appended: <name></name>.
  void startValue();
  void endElement();

  /// An element with a value.
  void valueElement(std::string_view name, std::string_view value,
                    std::initializer_list<XmlAttribute> attributes = {});
  /// An element with a value known to need no escaping, as startElement(name),
  /// appendPlainValue(value), endElement() would write it, in one piece.
  void plainValueElement(std::string_view name, std::string_view value);
  /// An element with neither value nor children: <name />.
  void emptyElement(std::string_view name, std::initializer_list<XmlAttribute> attributes = {});

  /// Ends every open element.
  void finish();

  /// The text as written (escaping and dropping included), for one value.
  static std::string escaped(std::string_view text);
  /// Appends `text` escaped as above.
  static void appendEscaped(std::string_view text, TextOutput& output);

 private:
  enum class Open { startTag, value, children };
  void openChild();
  void pushName(std::string_view name);

  TextOutput& output_;
  std::vector<std::string> names_;  // the open elements, root first, in the first depth_
  std::size_t depth_ = 0;           // open elements
  Open state_ = Open::children;     // of the innermost open element
};

}  // namespace korvane
