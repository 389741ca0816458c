#include "app/services/export/xml_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";

TEST(XmlWriterTest, LaysOutElementsByTheTextRules) {
  StringTextOutput output;
  XmlWriter xml(output);
  xml.startElement("root", {{"version", "1.1"}, {"creator", "me"}, {"xmlns", "urn:x"}});
  xml.emptyElement("empty");
  xml.valueElement("blank", "");
  xml.startElement("parent", {{"b", "2"}, {"a", "1"}});
  xml.valueElement("child", "text");
  xml.startElement("streamed");
  xml.appendValue("one");
  xml.appendPlainValue("&#10;");
  xml.appendValue("two");
  xml.endElement();
  xml.endElement();
  xml.finish();
  EXPECT_EQ(output.text(), std::string(kDeclaration) +
                               "<root creator=\"me\" version=\"1.1\" xmlns=\"urn:x\">\n"
                               "\t<empty />\n"
                               "\t<blank></blank>\n"
                               "\t<parent a=\"1\" b=\"2\">\n"
                               "\t\t<child>text</child>\n"
                               "\t\t<streamed>one&#10;two</streamed>\n"
                               "\t</parent>\n"
                               "</root>");
}

TEST(XmlWriterTest, EscapesMarkupAndDropsWhatXmlCannotHold) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"Tom & Jerry", "Tom &amp; Jerry"},               // ampersand first
      {"&amp;", "&amp;amp;"},                           // an entity in user text stays text
      {"a<b>c", "a&lt;b&gt;c"},                         //
      {"it's \"here\"", "it&apos;s &quot;here&quot;"},  // both quotes
      {"line\nbreak", "line&#10;break"},                // line feed
      {"tab\tand\rreturn", "tab\tand&#13;return"},      // a tab stays; a return survives readers
      {std::string("nul\0bell\x07", 9), "nulbell"},     // forbidden controls are dropped
      {"Grüße Ærø 東京 🚲", "Grüße Ærø 東京 🚲"},         // valid UTF-8 stays as it is
      {"bad\xff byte", "bad byte"},                     // a byte that is never UTF-8
      {"cut \xc3", "cut "},                             // truncated sequence at the end
      {"cut \xe6\x9d x", "cut  x"},                     // truncated sequence inside
      {"over\xc0\xaflong", "overlong"},                 // overlong form of "/"
      {"sur\xed\xa0\x80rogate", "surrogate"},           // UTF-16 surrogate in UTF-8
      {"non\xef\xbf\xbf"
       "char",
       "nonchar"},  // U+FFFF is not an XML character
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlWriter::escaped(c.text), c.written) << c.text;
  }
}

TEST(XmlWriterTest, EscapesAttributeValues) {
  StringTextOutput output;
  XmlWriter xml(output);
  xml.emptyElement("a", {{"title", "<\"x\" & 'y'>"}});
  EXPECT_EQ(output.text(), std::string(kDeclaration) +
                               "<a title=\"&lt;&quot;x&quot; &amp; &apos;y&apos;&gt;\" />");
}

TEST(XmlWriterTest, StreamsValuesLongerThanTheBuffer) {
  StringTextOutput output;
  XmlWriter xml(output);
  const std::string piece(1000, 'x');
  xml.startElement("big");
  for (int i = 0; i < 300; ++i) xml.appendValue(piece + "&");
  xml.finish();
  const std::string& text = output.text();
  EXPECT_EQ(text.size(), kDeclaration.size() + 5 + 300 * 1005 + 6);
  EXPECT_EQ(text.substr(text.size() - 12), "x&amp;</big>");
}

TEST(XmlWriterTest, PlainValueElementsAreWrittenAsTheGeneralPathWritesThem) {
  // Each document once through plainValueElement and once element by element, at every depth,
  // beside empty elements and values, and with values that cross the buffer's end or outgrow it.
  const std::string longValue(TextOutput::kBufferSize + 10, '7');
  const std::string nearlyFull(TextOutput::kBufferSize - 40, 'x');
  const auto write = [&](bool onePiece) {
    StringTextOutput output;
    XmlWriter xml(output);
    const auto plain = [&](std::string_view name, std::string_view value) {
      if (onePiece) {
        xml.plainValueElement(name, value);
      } else {
        xml.startElement(name);
        xml.appendPlainValue(value);
        xml.endElement();
      }
    };
    xml.startElement("gpx", {{"version", "1.1"}});
    plain("first", "1.5");
    xml.startElement("trk");
    xml.valueElement("name", nearlyFull);
    for (int i = 0; i < 8; ++i) {  // the pieces land across the buffer's end
      xml.startElement("trkpt", {{"lon", "13.4"}, {"lat", "52.5"}});
      plain("ele", "34.25");
      plain("time", "2023-07-13T10:11:12+02:00");
      xml.startElement("extensions");
      plain("korvane:speed", "");
      xml.endElement();
      xml.endElement();
    }
    xml.emptyElement("empty");
    plain("long", longValue);
    xml.finish();
    return output.text();
  };
  const std::string expected = write(false);
  EXPECT_NE(expected.find("\t\t<trkpt lat=\"52.5\" lon=\"13.4\">\n\t\t\t<ele>34.25</ele>\n"),
            std::string::npos);
  EXPECT_NE(expected.find("\t\t\t\t<korvane:speed></korvane:speed>\n\t\t\t</extensions>"),
            std::string::npos);
  EXPECT_EQ(write(true), expected);

  StringTextOutput root;
  XmlWriter xml(root);
  xml.plainValueElement("root", "1");
  EXPECT_EQ(root.text(), std::string(kDeclaration) + "<root>1</root>") << "no line feed after it";
}

}  // namespace
}  // namespace korvane
