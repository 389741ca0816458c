#include "platform/location/gpx_replay_source.hpp"

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/foundation/files.hpp"
#include "platform/location/implausible_jump_filter.hpp"
#include "platform/location/missing_motion_deriver.hpp"

namespace platform {
namespace {

// libxml2 is read with entities left unexpanded (no XML_PARSE_NOENT), no external subset or
// DTD defaults (no XML_PARSE_DTDLOAD / DTDATTR), no network, and its own limits on depth, name
// and text length in force (no XML_PARSE_HUGE).
constexpr int kParserOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

// Depths of the elements a track point sits in: <gpx> 0, <trk> 1, <trkseg> 2, <trkpt> 3.
constexpr int kTrackDepth = 1;
constexpr int kSegmentDepth = 2;
constexpr int kPointDepth = 3;
constexpr int kPointChildDepth = 4;

/// Longest piece of a parser message or element name an error quotes.
constexpr std::size_t kMaxQuotedBytes = 120;

std::string_view text(const xmlChar* value) {
  return value == nullptr ? std::string_view() : reinterpret_cast<const char*>(value);
}

/// At most kMaxQuotedBytes of `message`, cut between characters.
std::string bounded(std::string_view message) {
  if (message.size() <= kMaxQuotedBytes) return std::string(message);
  std::size_t cut = kMaxQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
  return std::string(message.substr(0, cut)) + "...";
}

std::optional<double> textNumber(std::string_view text) {
  return finiteNumber(trimmedText(text));
}

/// Fixed-width unsigned digits at `text[at..at+width)`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t width) {
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

/// ISO 8601 as GPX writes it: YYYY-MM-DDThh:mm:ss[.fff][Z|(+|-)hh:mm]; no zone means UTC. An
/// offset beyond kMaxPlausibleZoneOffset is no time at all.
std::optional<Date> isoDate(std::string_view text) {
  text = trimmedText(text);
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 60) {
    return std::nullopt;
  }
  double seconds = *hour * 3600.0 + *minute * 60.0 + *second;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    double scale = 0.1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      seconds += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == start) return std::nullopt;
  }
  if (at < text.size()) {
    const char zone = text[at];
    if ((zone == 'Z' || zone == 'z') && at + 1 == text.size()) {
      // UTC
    } else if ((zone == '+' || zone == '-') && text.size() == at + 6 && text[at + 3] == ':') {
      const auto offsetHours = digits(text, at + 1, 2), offsetMinutes = digits(text, at + 4, 2);
      if (!offsetHours || !offsetMinutes || *offsetMinutes > 59) return std::nullopt;
      const double offset = *offsetHours * 3600.0 + *offsetMinutes * 60.0;
      if (offset > kMaxPlausibleZoneOffset) return std::nullopt;
      seconds -= zone == '+' ? offset : -offset;
    } else {
      return std::nullopt;
    }
  }
  return dateFromUtc(*year, *month, *day, seconds);
}

/// The children of a track point that the reader looks at.
enum class Field { time, fix, ele, hdop, vdop, speed, course, extensionSpeed, extensionCourse };
constexpr std::size_t kFieldCount = 9;

std::optional<Field> directField(std::string_view name) {
  if (name == "time") return Field::time;
  if (name == "fix") return Field::fix;
  if (name == "ele") return Field::ele;
  if (name == "hdop") return Field::hdop;
  if (name == "vdop") return Field::vdop;
  if (name == "speed") return Field::speed;
  if (name == "course") return Field::course;
  return std::nullopt;
}

std::optional<Field> extensionField(std::string_view name) {
  if (name == "speed") return Field::extensionSpeed;
  if (name == "course") return Field::extensionCourse;
  return std::nullopt;
}

/// Where libxml2 takes its bytes from: a file reader or text in memory.
struct ByteSource {
  files::FileReader* file = nullptr;
  std::string_view memory;
  bool gaveBytes = false;
  std::string error;  // why the file could not be read; empty while it could
};

/// Reads one GPX document with libxml2's SAX2 parser, event by event.
///
/// Design note. The parser calls back for each start tag, run of text and end tag; the reader
/// builds no tree and keeps only the track point being read:
///  1. A flag per level says whether the latest element at that level is on the path
///     gpx/trk/trkseg/trkpt. An element at depth d lies inside the latest element at depth d-1,
///     so the flags are set when an element starts and need no clearing when it ends.
///  2. Of each Field only the first element of its name counts (`seen`); its value is its first
///     text or CDATA child that is not blank, taken while the element is open (`openDepth`).
///     Several fields may be open at once (a <course> nested in an extension's <speed>). A text
///     child is a run of characters between two pieces of markup (a tag, a comment, a processing
///     instruction, a CDATA section, an entity reference); the parser may hand a run over in
///     several pieces, which are joined.
///  3. A point is finished at the end of its <trkpt>: it becomes a location, a skipped point or
///     an implausible fix, and the field state is cleared.
///  4. The first fatal parser error ends the read with LocationFileError; so does a failure of
///     the byte source, whose errno outranks the parser's own message, and a source that gave
///     no byte at all. An exception in a
///     callback (a refused root element, a sink that throws) stops the parser and is rethrown
///     once libxml2 has returned: it never unwinds through the C library.
///  5. Checking an entity's replacement text, libxml2 parses it with the same callbacks on a
///     context of its own; those callbacks are ignored, so an entity's text is never read.
class GpxDocumentReader {
 public:
  /// `source` is what libxml2 reads from; `take` receives the locations.
  GpxDocumentReader(std::string context, const ByteSource& source, const GpxLocationSink& take)
      : context_(std::move(context)),
        source_(source),
        deriver_(take),
        jumps_([this](const Location& fix) { deriver_.add(fix); }) {}
  GpxDocumentReader(const GpxDocumentReader&) = delete;
  GpxDocumentReader& operator=(const GpxDocumentReader&) = delete;

  /// Parses the whole document from `parser`, which calls back into this reader. The counts of
  /// what was left out; the locations went to the sink.
  GpxReadResult read(xmlParserCtxtPtr parser) {
    parser_ = parser;
    parser_->_private = this;
    const bool parsed = xmlParseDocument(parser_) == 0 && parser_->wellFormed == 1;
    if (failure_) std::rethrow_exception(failure_);
    if (!parsed || !parseError_.empty() || !source_.error.empty()) fail();
    if (!sawRoot_) throw LocationFileError(context_ + "not a GPX file: it holds no element");
    jumps_.finish();
    deriver_.finish();
    result_.implausibleFixes += jumps_.dropped();
    return std::move(result_);
  }

  /// The parser's callbacks, everything else left as libxml2's SAX2 defaults (which keep the
  /// document's DTD, so that its entities are known, but build no tree).
  static xmlSAXHandler callbacks() {
    xmlSAXHandler handler;
    xmlSAXVersion(&handler, 2);
    handler.startElement = nullptr;
    handler.endElement = nullptr;
    handler.startElementNs = &GpxDocumentReader::onStartElement;
    handler.endElementNs = &GpxDocumentReader::onEndElement;
    handler.characters = &GpxDocumentReader::onCharacters;
    handler.cdataBlock = &GpxDocumentReader::onCData;
    handler.comment = &GpxDocumentReader::onComment;
    handler.processingInstruction = &GpxDocumentReader::onProcessingInstruction;
    handler.reference = &GpxDocumentReader::onReference;
    handler.serror = &GpxDocumentReader::onError;
    return handler;
  }

 private:
  struct FieldState {
    bool seen = false;
    int openDepth = -1;  // depth of the element while its text may still come; -1 otherwise
    bool hasValue = false;
    std::string value;
  };

  /// The reader of `context`, or null for the callbacks of an entity's own parse (note 5).
  static GpxDocumentReader* readerOf(void* context) {
    const auto parser = static_cast<xmlParserCtxtPtr>(context);
    auto* self = static_cast<GpxDocumentReader*>(parser->_private);
    return self != nullptr && self->parser_ == parser ? self : nullptr;
  }

  /// Runs one callback's work; an exception stops the parser and waits for read() (note 4).
  template <typename Work>
  static void guarded(void* context, Work&& work) {
    GpxDocumentReader* self = readerOf(context);
    if (self == nullptr || self->failure_) return;
    try {
      work(*self);
    } catch (...) {
      self->failure_ = std::current_exception();
      xmlStopParser(self->parser_);
    }
  }

  static void onStartElement(void* context, const xmlChar* localName, const xmlChar*,
                             const xmlChar*, int, const xmlChar**, int attributeCount,
                             int defaultedCount, const xmlChar** attributes) {
    // Attributes the DTD defaults are left out, as the document does not say them.
    guarded(context, [&](GpxDocumentReader& self) {
      self.startElement(text(localName), {attributes, attributeCount - defaultedCount});
    });
  }
  static void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    guarded(context, [](GpxDocumentReader& self) { self.endElement(); });
  }
  static void onCharacters(void* context, const xmlChar* characters, int length) {
    guarded(context, [&](GpxDocumentReader& self) {
      self.takeCharacters(
          {reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length)});
    });
  }
  static void onCData(void* context, const xmlChar* characters, int length) {
    guarded(context, [&](GpxDocumentReader& self) {
      self.takeCData({reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length)});
    });
  }
  static void onComment(void* context, const xmlChar*) {
    guarded(context, [](GpxDocumentReader& self) { self.endTextRun(); });
  }
  static void onProcessingInstruction(void* context, const xmlChar*, const xmlChar*) {
    guarded(context, [](GpxDocumentReader& self) { self.endTextRun(); });
  }
  static void onReference(void* context, const xmlChar*) {
    guarded(context, [](GpxDocumentReader& self) { self.endTextRun(); });
  }

  static void onError(void* context, xmlErrorPtr error) {
    // An entity's own parse reports here too: its errors (a loop, say) are the document's.
    auto* self = static_cast<GpxDocumentReader*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    // Only fatal errors: an undeclared namespace prefix, say, is an error that reading survives.
    if (self == nullptr || error == nullptr || error->level != XML_ERR_FATAL ||
        !self->parseError_.empty()) {
      return;
    }
    const std::string_view message = trimmedText(error->message ? error->message : "error");
    self->parseError_ = bounded(message) + " at line " + std::to_string(error->line);
  }

  [[noreturn]] void fail() const {
    if (!source_.error.empty()) throw LocationFileError(context_ + source_.error);
    if (!source_.gaveBytes)
      throw LocationFileError(context_ + "not a GPX file: the document is empty");
    throw LocationFileError(context_ + "not a GPX file: " +
                            (parseError_.empty() ? "the XML cannot be read" : parseError_));
  }

  /// Of a start tag's attributes: five pointers each (local name, prefix, namespace, value and
  /// the end of the value).
  struct Attributes {
    const xmlChar** at;
    int count;
  };

  void startElement(std::string_view name, Attributes attributes) {
    endTextRun();
    const int depth = depth_++;
    if (depth == 0) {
      if (name != "gpx") {
        throw LocationFileError(context_ + "not a GPX file: the root element is <" + bounded(name) +
                                ">");
      }
      sawRoot_ = true;
    } else if (depth == kTrackDepth) {
      inTrack_ = name == "trk";
    } else if (depth == kSegmentDepth) {
      inSegment_ = inTrack_ && name == "trkseg";
    } else if (depth == kPointDepth) {
      inPoint_ = inSegment_ && name == "trkpt";
      if (inPoint_) startPoint(attributes);
    } else if (inPoint_ && depth == kPointChildDepth) {
      inExtensions_ = name == "extensions" && !extensionsSeen_;
      if (inExtensions_) extensionsSeen_ = true;
      if (const auto field = directField(name)) open(*field, depth);
    } else if (inPoint_ && inExtensions_) {
      if (const auto field = extensionField(name)) open(*field, depth);
    }
  }

  void open(Field field, int depth) {
    FieldState& state = fields_[static_cast<std::size_t>(field)];
    if (state.seen) return;
    state.seen = true;
    state.openDepth = depth;
  }

  /// The open field whose element holds the text at hand and has no value yet; null if none.
  FieldState* fieldTakingText() {
    for (FieldState& state : fields_) {
      if (state.openDepth == depth_ - 1 && !state.hasValue) return &state;
    }
    return nullptr;
  }

  void takeCharacters(std::string_view characters) {
    if (!inPoint_) return;
    if (!inTextRun_) {
      inTextRun_ = true;
      runField_ = fieldTakingText();
      if (runField_ != nullptr) runField_->value.clear();
    }
    if (runField_ != nullptr) runField_->value.append(characters);
  }

  /// A run of text ends at the next piece of markup. A blank run is no text, as between
  /// elements.
  void endTextRun() {
    if (runField_ != nullptr) {
      if (trimmedText(runField_->value).empty()) {
        runField_->value.clear();
      } else {
        runField_->hasValue = true;
      }
    }
    inTextRun_ = false;
    runField_ = nullptr;
  }

  /// A CDATA section always counts, blank or not.
  void takeCData(std::string_view characters) {
    endTextRun();
    if (!inPoint_) return;
    if (FieldState* field = fieldTakingText()) {
      field->value.assign(characters);
      field->hasValue = true;
    }
  }

  void endElement() {
    endTextRun();
    const int depth = --depth_;
    if (!inPoint_) return;
    if (depth == kPointDepth) {
      finishPoint();
      return;
    }
    for (FieldState& state : fields_) {
      if (state.openDepth == depth) state.openDepth = -1;
    }
  }

  void startPoint(Attributes attributes) {
    for (FieldState& state : fields_) {
      state.seen = state.hasValue = false;
      state.openDepth = -1;
      state.value.clear();
    }
    extensionsSeen_ = inExtensions_ = false;
    latitude_ = attributeNumber(attributes, "lat");
    longitude_ = attributeNumber(attributes, "lon");
  }

  /// The attribute without a prefix named `name`, as a number.
  static std::optional<double> attributeNumber(Attributes attributes, std::string_view name) {
    for (int i = 0; i < attributes.count; ++i) {
      const xmlChar** attribute = attributes.at + 5 * i;
      if (attribute[1] != nullptr || text(attribute[0]) != name) continue;
      return textNumber({reinterpret_cast<const char*>(attribute[3]),
                         static_cast<std::size_t>(attribute[4] - attribute[3])});
    }
    return std::nullopt;
  }

  const FieldState& field(Field which) const { return fields_[static_cast<std::size_t>(which)]; }

  std::optional<double> fieldNumber(Field which) const {
    const FieldState& state = field(which);
    if (!state.hasValue) return std::nullopt;
    return textNumber(state.value);
  }

  void finishPoint() {
    inPoint_ = false;
    if (auto location = pointLocation()) jumps_.add(*location);
  }

  /// The location of the point just read, or nothing when it is skipped or dropped (counted).
  std::optional<Location> pointLocation() {
    const auto& time = field(Field::time);
    const auto timestamp = time.hasValue ? isoDate(time.value) : std::nullopt;
    if (!latitude_ || !longitude_ || !timestamp || std::fabs(*latitude_) > 90 ||
        std::fabs(*longitude_) > 180 ||
        (field(Field::fix).hasValue && trimmedText(field(Field::fix).value) == "none")) {
      ++result_.skippedPoints;
      return std::nullopt;
    }
    const auto elevation = fieldNumber(Field::ele);
    const auto hdop = fieldNumber(Field::hdop);
    const auto vdop = fieldNumber(Field::vdop);
    auto speed = fieldNumber(Field::speed);
    if (!speed) speed = fieldNumber(Field::extensionSpeed);
    auto course = fieldNumber(Field::course);
    if (!course) course = fieldNumber(Field::extensionCourse);
    if (!isPlausible({speed, elevation, hdop, vdop})) {
      ++result_.implausibleFixes;
      return std::nullopt;
    }

    Location location;
    location.timestamp = *timestamp;
    location.coordinate = {*latitude_, *longitude_};
    location.altitude = elevation.value_or(0.0);
    const ReplayAccuracies accuracies = accuraciesFromDilution(hdop, vdop, elevation.has_value());
    location.horizontalAccuracy = accuracies.horizontal;
    location.verticalAccuracy = accuracies.vertical;
    location.speed = (speed && *speed >= 0) ? *speed : -1.0;
    if (course && *course >= 0) location.course = std::fmod(*course, 360.0);
    return location;
  }

  xmlParserCtxtPtr parser_ = nullptr;
  std::exception_ptr failure_;  // thrown in a callback, rethrown by read()
  std::string context_;         // "<path>: " for a file, empty for text in memory
  std::string parseError_;
  const ByteSource& source_;
  GpxReadResult result_;
  // The track's cleaning, as a stream: the jump rule, then the missing motion.
  MissingMotionDeriver deriver_;
  ImplausibleJumpFilter jumps_;
  int depth_ = 0;  // elements open
  bool sawRoot_ = false;
  bool inTrack_ = false, inSegment_ = false, inPoint_ = false;
  bool inExtensions_ = false, extensionsSeen_ = false;
  std::optional<double> latitude_, longitude_;  // degrees, of the point being read
  std::array<FieldState, kFieldCount> fields_;
  bool inTextRun_ = false;
  FieldState* runField_ = nullptr;  // where the text run at hand goes; null for nowhere
};

int readBytes(void* context, char* buffer, int length) {
  auto* source = static_cast<ByteSource*>(context);
  if (length <= 0) return 0;
  if (source->file == nullptr) {
    const std::size_t count = std::min(source->memory.size(), static_cast<std::size_t>(length));
    std::memcpy(buffer, source->memory.data(), count);
    source->memory.remove_prefix(count);
    source->gaveBytes = source->gaveBytes || count > 0;
    return static_cast<int>(count);
  }
  const std::ptrdiff_t got =
      source->file->read(std::span(buffer, static_cast<std::size_t>(length)));
  if (got < 0) {
    source->error = trackFileReadError(errno);
    return -1;
  }
  source->gaveBytes = source->gaveBytes || got > 0;
  return static_cast<int>(got);
}

int closeNothing(void*) {
  return 0;
}

/// Frees a parser and the document skeleton (the DTD and its entities) it kept.
struct ParserFree {
  void operator()(xmlParserCtxtPtr parser) const {
    if (parser->myDoc != nullptr) xmlFreeDoc(parser->myDoc);
    xmlFreeParserCtxt(parser);
  }
};

GpxReadResult readFrom(ByteSource& source, std::string context, const GpxLocationSink& take) {
  static const int libxmlReady = (xmlInitParser(), 0);  // once, before any thread parses
  (void)libxmlReady;
  static xmlSAXHandler handler = GpxDocumentReader::callbacks();
  const std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlCreateIOParserCtxt(
      &handler, nullptr, &readBytes, &closeNothing, &source, XML_CHAR_ENCODING_NONE));
  if (parser == nullptr) throw std::bad_alloc();
  xmlCtxtUseOptions(parser.get(), kParserOptions);
  GpxDocumentReader document(std::move(context), source, take);
  return document.read(parser.get());
}

/// readFrom, keeping every location in the result.
GpxReadResult readAllFrom(ByteSource& source, std::string context) {
  std::vector<Location> locations;
  GpxReadResult result = readFrom(source, std::move(context),
                                  [&locations](const Location& fix) { locations.push_back(fix); });
  result.locations = std::move(locations);
  return result;
}

}  // namespace

std::string GpxReadResult::leftOut() const {
  return countedList({{skippedPoints, "unusable track point", "unusable track points"},
                      {implausibleFixes, "implausible fix", "implausible fixes"}});
}

std::string GpxReadResult::whyNoFix() const {
  const std::string counts = leftOut();
  return counts.empty() ? "the file has no track points"
                        : "every track point was left out (" + counts + ")";
}

GpxReadResult parseGpx(std::string_view xml) {
  ByteSource source;
  source.memory = xml;
  return readAllFrom(source, "");
}

GpxReadResult readGpx(files::FileReader& reader, const std::filesystem::path& path) {
  ByteSource source;
  source.file = &reader;
  return readAllFrom(source, path.string() + ": ");
}

GpxReadResult readGpxFile(const std::filesystem::path& path) {
  files::FileReader reader = openTrackFile(path);
  return readGpx(reader, path);
}

GpxReadResult streamGpxFile(const std::filesystem::path& path, const GpxLocationSink& take) {
  files::FileReader reader = openTrackFile(path);
  ByteSource source;
  source.file = &reader;
  return readFrom(source, path.string() + ": ", take);
}

std::shared_ptr<ReplayLocationSource> makeGpxReplaySource(const std::filesystem::path& path,
                                                          RunLoop& runLoop, ReplayOptions options) {
  GpxReadResult result = readGpxFile(path);
  if (result.locations.empty()) {
    throw LocationFileError(path.string() + ": no usable fix: " + result.whyNoFix());
  }
  return ReplayLocationSource::create(std::move(result.locations), runLoop, options);
}

}  // namespace platform
