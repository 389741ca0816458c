#include "platform/location/gpx_replay_source.hpp"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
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

// Node types of xmlTextReaderNodeType().
constexpr int kElement = XML_READER_TYPE_ELEMENT;
constexpr int kText = XML_READER_TYPE_TEXT;
constexpr int kCData = XML_READER_TYPE_CDATA;
constexpr int kEndElement = XML_READER_TYPE_END_ELEMENT;

// Depths of the elements a track point sits in: <gpx> 0, <trk> 1, <trkseg> 2, <trkpt> 3.
constexpr int kTrackDepth = 1;
constexpr int kSegmentDepth = 2;
constexpr int kPointDepth = 3;
constexpr int kPointChildDepth = 4;

/// Longest piece of a parser message or element name an error quotes.
constexpr std::size_t kMaxQuotedBytes = 120;

std::string_view localName(const char* name) {
  std::string_view view(name);
  const auto colon = view.find(':');
  return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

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

/// Reads one GPX document from a libxml2 text reader, node by node.
///
/// Design note. The reader sees one node at a time and keeps only the track point being read:
///  1. A flag per level says whether the latest element at that level is on the path
///     gpx/trk/trkseg/trkpt. An element at depth d lies inside the latest element at depth d-1,
///     so the flags are set when an element starts and need no clearing when it ends.
///  2. Of each Field only the first element of its name counts (`seen`); its value is its first
///     text or CDATA child that is not blank, taken while the element is open (`openDepth`).
///     Several fields may be open at once (a <course> nested in an extension's <speed>).
///  3. A point is finished at the end of its <trkpt> (or at once for <trkpt/>): it becomes a
///     location, a skipped point or an implausible fix, and the field state is cleared.
///  4. The first parser error ends the read with LocationFileError; so does a failure of the
///     byte source, whose errno outranks the parser's own message.
class GpxDocumentReader {
 public:
  /// `sourceError` is where the byte source notes its failure; `take` receives the locations.
  GpxDocumentReader(xmlTextReaderPtr reader, std::string context, const std::string& sourceError,
                    const GpxLocationSink& take)
      : reader_(reader),
        context_(std::move(context)),
        sourceError_(sourceError),
        deriver_(take),
        jumps_([this](const Location& fix) { deriver_.add(fix); }) {
    xmlTextReaderSetStructuredErrorHandler(reader_, &GpxDocumentReader::recordError, this);
  }
  GpxDocumentReader(const GpxDocumentReader&) = delete;
  GpxDocumentReader& operator=(const GpxDocumentReader&) = delete;
  ~GpxDocumentReader() { xmlFreeTextReader(reader_); }

  /// The counts of what was left out; the locations went to the sink.
  GpxReadResult read() {
    int status;
    while ((status = xmlTextReaderRead(reader_)) == 1) visitNode();
    if (status != 0 || !parseError_.empty() || !sourceError_.empty()) fail();
    if (!sawRoot_) throw LocationFileError(context_ + "not a GPX file: it holds no element");
    jumps_.finish();
    deriver_.finish();
    result_.implausibleFixes += jumps_.dropped();
    return std::move(result_);
  }

 private:
  struct FieldState {
    bool seen = false;
    int openDepth = -1;  // depth of the element while its text may still come; -1 otherwise
    bool hasValue = false;
    std::string value;
  };

  static void recordError(void* context, xmlErrorPtr error) {
    auto* self = static_cast<GpxDocumentReader*>(context);
    // Only fatal errors: an undeclared namespace prefix, say, is an error that reading survives.
    if (error == nullptr || error->level != XML_ERR_FATAL || !self->parseError_.empty()) return;
    const std::string_view message = trimmedText(error->message ? error->message : "error");
    self->parseError_ = bounded(message) + " at line " + std::to_string(error->line);
  }

  [[noreturn]] void fail() const {
    if (!sourceError_.empty()) throw LocationFileError(context_ + sourceError_);
    throw LocationFileError(context_ + "not a GPX file: " +
                            (parseError_.empty() ? "the XML cannot be read" : parseError_));
  }

  void visitNode() {
    const int type = xmlTextReaderNodeType(reader_);
    const int depth = xmlTextReaderDepth(reader_);
    if (type == kElement) {
      startElement(depth);
    } else if ((type == kText || type == kCData) && inPoint_) {
      takeText(depth, type == kCData);
    } else if (type == kEndElement) {
      endElement(depth);
    }
  }

  void startElement(int depth) {
    const std::string_view name =
        localName(reinterpret_cast<const char*>(xmlTextReaderConstName(reader_)));
    const bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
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
      if (inPoint_) {
        startPoint();
        if (empty) finishPoint();
      }
    } else if (inPoint_ && depth == kPointChildDepth) {
      inExtensions_ = name == "extensions" && !extensionsSeen_;
      if (inExtensions_) extensionsSeen_ = true;
      if (const auto field = directField(name)) open(*field, depth, empty);
    } else if (inPoint_ && inExtensions_) {
      if (const auto field = extensionField(name)) open(*field, depth, empty);
    }
  }

  void open(Field field, int depth, bool empty) {
    FieldState& state = fields_[static_cast<std::size_t>(field)];
    if (state.seen) return;
    state.seen = true;
    if (!empty) state.openDepth = depth;
  }

  void takeText(int depth, bool isCData) {
    const std::string_view value = text(xmlTextReaderConstValue(reader_));
    // A blank text is no text, as between elements; a CDATA section always counts.
    if (!isCData && trimmedText(value).empty()) return;
    for (FieldState& state : fields_) {
      if (state.openDepth == depth - 1 && !state.hasValue) {
        state.value.assign(value);
        state.hasValue = true;
      }
    }
  }

  void endElement(int depth) {
    if (!inPoint_) return;
    if (depth == kPointDepth) {
      finishPoint();
      return;
    }
    for (FieldState& state : fields_) {
      if (state.openDepth == depth) state.openDepth = -1;
    }
  }

  void startPoint() {
    for (FieldState& state : fields_) {
      state.seen = state.hasValue = false;
      state.openDepth = -1;
      state.value.clear();
    }
    extensionsSeen_ = inExtensions_ = false;
    latitude_ = attributeNumber("lat");
    longitude_ = attributeNumber("lon");
  }

  /// The attribute of the element at hand with exactly this name, as a number.
  std::optional<double> attributeNumber(const char* name) {
    if (xmlTextReaderMoveToAttribute(reader_, reinterpret_cast<const xmlChar*>(name)) != 1) {
      return std::nullopt;
    }
    const auto value = textNumber(text(xmlTextReaderConstValue(reader_)));
    xmlTextReaderMoveToElement(reader_);
    return value;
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

  xmlTextReaderPtr reader_;
  std::string context_;  // "<path>: " for a file, empty for text in memory
  std::string parseError_;
  const std::string& sourceError_;
  GpxReadResult result_;
  // The track's cleaning, as a stream: the jump rule, then the missing motion.
  MissingMotionDeriver deriver_;
  ImplausibleJumpFilter jumps_;
  bool sawRoot_ = false;
  bool inTrack_ = false, inSegment_ = false, inPoint_ = false;
  bool inExtensions_ = false, extensionsSeen_ = false;
  std::optional<double> latitude_, longitude_;  // degrees, of the point being read
  std::array<FieldState, kFieldCount> fields_;
};

/// Where libxml2 takes its bytes from: a file reader or text in memory.
struct ByteSource {
  files::FileReader* file = nullptr;
  std::string_view memory;
  std::string error;  // why the file could not be read; empty while it could
};

int readBytes(void* context, char* buffer, int length) {
  auto* source = static_cast<ByteSource*>(context);
  if (length <= 0) return 0;
  if (source->file == nullptr) {
    const std::size_t count = std::min(source->memory.size(), static_cast<std::size_t>(length));
    std::memcpy(buffer, source->memory.data(), count);
    source->memory.remove_prefix(count);
    return static_cast<int>(count);
  }
  const std::ptrdiff_t got =
      source->file->read(std::span(buffer, static_cast<std::size_t>(length)));
  if (got < 0) {
    source->error = trackFileReadError(errno);
    return -1;
  }
  return static_cast<int>(got);
}

int closeNothing(void*) {
  return 0;
}

GpxReadResult readFrom(ByteSource& source, std::string context, const GpxLocationSink& take) {
  static const int libxmlReady = (xmlInitParser(), 0);  // once, before any thread parses
  (void)libxmlReady;
  xmlTextReaderPtr reader =
      xmlReaderForIO(&readBytes, &closeNothing, &source, nullptr, nullptr, kParserOptions);
  if (reader == nullptr) {
    // libxml2 gives up before the first node when the input is empty or unreadable.
    throw LocationFileError(
        context + (source.error.empty() ? "not a GPX file: the document is empty" : source.error));
  }
  GpxDocumentReader document(reader, std::move(context), source.error, take);
  return document.read();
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
