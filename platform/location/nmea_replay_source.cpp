/*
 * Turns NMEA 0183 text into a list of locations and wraps that list in a replay source. Each line
 * is checked, split into fields and parsed by sentence type; what it says is gathered in one
 * pending fix, since position, speed and accuracy come in separate sentences. A timed sentence
 * with a different time, or the end of the input, closes the fix, and flush() turns it into a
 * location or leaves it out. Bad, ignored and implausible input is counted rather than fatal; only
 * an unreadable file or one without a usable fix throws.
 */
#include "platform/location/nmea_replay_source.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/files.hpp"

namespace platform {
namespace {

// A knot is one nautical mile, 1852 m, per hour.
constexpr double kMetersPerSecondPerKnot = 1852.0 / 3600.0;
constexpr double kSecondsPerDay = 86400.0;

/// Thrown inside the reader for a field that does not parse; the sentence is then bad.
struct BadField {};

/// Nothing for an empty field; a bad sentence for anything but a finite number.
std::optional<double> fieldNumber(std::string_view field) {
  if (field.empty()) return std::nullopt;
  const auto value = finiteNumber(field);
  if (!value) throw BadField{};
  return value;
}

/// "hhmmss[.sss]" as seconds of the day.
std::optional<double> timeOfDay(std::string_view field) {
  // The field is read as one number and taken apart: 123519 gives 12 h, 35 min and 19 s, so 45319.
  const auto value = fieldNumber(field);
  if (!value) return std::nullopt;
  const double hours = std::floor(*value / 10000);
  const double minutes = std::floor((*value - hours * 10000) / 100);
  const double seconds = *value - hours * 10000 - minutes * 100;
  // Seconds may run up to just under 61, which leaves room for a leap second.
  if (*value < 0 || hours > 23 || minutes > 59 || seconds >= 61) throw BadField{};
  return hours * 3600 + minutes * 60 + seconds;
}

/// "ddmmyy" as the instant of that day's midnight, UTC.
std::optional<Date> day(std::string_view field) {
  if (field.empty()) return std::nullopt;
  if (field.size() != 6 || field.find_first_not_of("0123456789") != std::string_view::npos) {
    throw BadField{};
  }
  const int dayOfMonth = std::stoi(std::string(field.substr(0, 2)));
  const int month = std::stoi(std::string(field.substr(2, 2)));
  const int shortYear = std::stoi(std::string(field.substr(4, 2)));
  if (dayOfMonth < 1 || dayOfMonth > 31 || month < 1 || month > 12) throw BadField{};
  // Two-digit years from 80 on belong to the 1900s, the rest to the 2000s: "230394" is 23 March
  // 1994, "010125" is 1 January 2025.
  return dateFromUtc(shortYear < 80 ? 2000 + shortYear : 1900 + shortYear, month, dayOfMonth, 0);
}

/// "(d)ddmm.mmmm" with its hemisphere letter as signed degrees.
std::optional<double> angle(std::string_view field, std::string_view hemisphere, char positive,
                            char negative, double limit) {
  const auto value = fieldNumber(field);
  if (!value) return std::nullopt;
  // Degrees are all digits above the last two before the decimal point: 4807.038 is 48 degrees and
  // 7.038 minutes, so 48.1173, negated for the negative hemisphere.
  const double degrees = std::floor(*value / 100);
  const double minutes = *value - degrees * 100;
  const double result = degrees + minutes / 60;
  // A number without its hemisphere letter is bad, while an empty number has already returned as
  // no value, whatever the letter.
  if (*value < 0 || minutes >= 60 || result > limit || hemisphere.size() != 1 ||
      (hemisphere[0] != positive && hemisphere[0] != negative)) {
    throw BadField{};
  }
  return hemisphere[0] == positive ? result : -result;
}

// Reads the four fields from `at` on without a bounds check, so callers call require() first. Both
// angles empty means no position; only one of them empty makes the sentence bad.
std::optional<Coordinate2D> position(const std::vector<std::string_view>& fields, std::size_t at) {
  const auto latitude = angle(fields[at], fields[at + 1], 'N', 'S', 90);
  const auto longitude = angle(fields[at + 2], fields[at + 3], 'E', 'W', 180);
  if (latitude.has_value() != longitude.has_value()) throw BadField{};
  if (!latitude) return std::nullopt;
  return Coordinate2D{*latitude, *longitude};
}

// Empty fields are kept, so each field stays at its fixed index, and even an empty body gives one
// field. The views point into `body`, which must outlive them.
std::vector<std::string_view> split(std::string_view body) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const auto comma = body.find(',', start);
    fields.push_back(
        body.substr(start, comma == std::string_view::npos ? body.npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

/// The text between '$' and '*' when the line is a sentence whose checksum matches.
std::optional<std::string_view> checkedBody(std::string_view line) {
  if (line.size() < 4 || line.front() != '$') return std::nullopt;
  const auto star = line.rfind('*');
  // Exactly two characters must follow the star.
  if (star == std::string_view::npos || star + 3 != line.size()) return std::nullopt;
  unsigned expected = 0;
  const auto [end, error] =
      std::from_chars(line.data() + star + 1, line.data() + line.size(), expected, 16);
  if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
  unsigned sum = 0;
  // The checksum is the XOR of the bytes between '$' and '*': "$A*41" passes, because 'A' alone is
  // hex 41.
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
  if (sum != expected) return std::nullopt;
  return line.substr(1, star - 1);
}

/// What the sentences of one fix said so far.
struct Fix {
  // Set by untimed sentences too, so a fix can be started and still have no time.
  bool started = false;
  std::optional<double> timeOfDay;  // seconds
  std::optional<Date> day;          // from RMC
  std::optional<Coordinate2D> ggaPosition, rmcPosition;
  std::optional<double> altitude;  // metres above mean sea level
  std::optional<double> ggaHdop, gsaHdop, vdop;
  std::optional<double> vtgKmh, vtgKnots, rmcKnots;
  std::optional<double> vtgCourse, rmcCourse;  // degrees
  bool noFix = false;
};

// Assembles sentences into fixes. Feed it lines in file order through readLine(), then call
// finish() once: it moves the result out.
class NmeaReader {
 public:
  NmeaReadResult finish() {
    // No later sentence closes the last fix, so it is closed here.
    flush();
    // Jumps go first, so that a dropped position does not feed the speed and course derived for
    // its neighbours.
    result_.implausibleFixes += dropImplausibleJumps(result_.locations);
    deriveMissingMotion(result_.locations);
    return std::move(result_);
  }

  void readLine(std::string_view line) {
    // Measured before trimming. readNmea cuts longer lines to one byte over the limit, so they end
    // up here as well.
    if (line.size() > kMaxSentenceBytes) {
      ++result_.badSentences;
      return;
    }
    line = trimmedText(line);
    if (line.empty() || line.front() == '#') return;
    const auto body = checkedBody(line);
    if (!body) {
      ++result_.badSentences;
      return;
    }
    const std::vector<std::string_view> fields = split(*body);
    const std::string_view address = fields[0];
    // Two characters of talker and three of type: GPRMC and GNRMC are both read as RMC. A leading
    // 'P' marks a proprietary sentence.
    if (address.size() != 5 || address[0] == 'P') {
      ++result_.ignoredSentences;
      return;
    }
    const std::string_view type = address.substr(2);
    try {
      if (type == "RMC") {
        readRmc(fields);
      } else if (type == "GGA") {
        readGga(fields);
      } else if (type == "GSA") {
        readGsa(fields);
      } else if (type == "VTG") {
        readVtg(fields);
      } else {
        ++result_.ignoredSentences;
      }
    } catch (const BadField&) {
      ++result_.badSentences;
    }
  }

 private:
  // Guards the fixed indexes the read methods use; a short sentence counts as bad.
  static void require(const std::vector<std::string_view>& fields, std::size_t count) {
    if (fields.size() < count) throw BadField{};
  }

  /// A sentence with a time: starts a new fix unless it has the time of the fix in progress.
  void beginTimed(std::optional<double> time) {
    // Sentences without a time that came first (GSA, VTG) belong to this fix.
    if (fix_.started && fix_.timeOfDay && (!time || *fix_.timeOfDay != *time)) flush();
    // Reached with the old fix flushed, or with one that has the same time or none yet, whose
    // values are kept.
    fix_.started = true;
    fix_.timeOfDay = time;
  }

  void readRmc(const std::vector<std::string_view>& fields) {
    require(fields, 10);
    // Parse everything before touching the fix, so a bad sentence changes nothing.
    const auto time = timeOfDay(fields[1]);
    const std::string_view status = fields[2];
    if (status != "A" && status != "V") throw BadField{};
    const auto where = position(fields, 3);
    const auto knots = fieldNumber(fields[7]);
    const auto course = fieldNumber(fields[8]);
    const auto date = day(fields[9]);
    beginTimed(time);
    // Only ever set within a fix, so one sentence reporting no fix outweighs the others with the
    // same time.
    if (status == "V") fix_.noFix = true;
    fix_.rmcPosition = where;
    fix_.rmcKnots = knots;
    fix_.rmcCourse = course;
    if (date) fix_.day = date;
  }

  void readGga(const std::vector<std::string_view>& fields) {
    require(fields, 10);
    const auto time = timeOfDay(fields[1]);
    const auto where = position(fields, 2);
    const auto quality = fieldNumber(fields[6]);
    const auto hdop = fieldNumber(fields[8]);
    const auto altitude = fieldNumber(fields[9]);
    beginTimed(time);
    // An empty quality field counts as no fix, just like 0.
    if (!quality || *quality == 0) fix_.noFix = true;
    fix_.ggaPosition = where;
    fix_.ggaHdop = hdop;
    fix_.altitude = altitude;
  }

  void readGsa(const std::vector<std::string_view>& fields) {
    // Address, two modes, twelve satellite slots, then PDOP, HDOP and VDOP: the last two sit at 16
    // and 17.
    require(fields, 18);
    const auto mode = fieldNumber(fields[2]);
    const auto hdop = fieldNumber(fields[16]);
    const auto vdop = fieldNumber(fields[17]);
    // GSA has no time of its own. It joins the fix in progress, or starts one that the next timed
    // sentence completes.
    fix_.started = true;
    if (mode && *mode == 1) fix_.noFix = true;
    fix_.gsaHdop = hdop;
    fix_.vdop = vdop;
  }

  void readVtg(const std::vector<std::string_view>& fields) {
    // NMEA 2.3 and later: course,T,course,M,knots,N,km/h,K[,mode]; before:
    // course,course,knots,km/h.
    const bool labelled = fields.size() >= 9 && fields[2] == "T";
    // The labels shift the values: knots are at 5 instead of 3, km/h at 7 instead of 4.
    require(fields, labelled ? 9 : 5);
    const auto course = fieldNumber(fields[1]);
    const auto knots = fieldNumber(fields[labelled ? 5 : 3]);
    const auto kmh = fieldNumber(fields[labelled ? 7 : 4]);
    fix_.started = true;
    fix_.vtgCourse = course;
    fix_.vtgKnots = knots;
    fix_.vtgKmh = kmh;
  }

  void flush() {
    // Emptied up front, so that each early return below still leaves a clean slate for the next
    // fix.
    Fix fix = std::exchange(fix_, Fix{});
    if (!fix.timeOfDay) return;
    if (fix.day) {
      // An RMC date wins. Without one, a time more than half a day behind the last means midnight
      // has passed: 1 s after 86399 s lies below 43199, so the day moves on, while a step back of
      // a few seconds does not move it.
      day_ = *fix.day;
    } else if (lastTimeOfDay_ && *fix.timeOfDay < *lastTimeOfDay_ - kSecondsPerDay / 2) {
      day_ = day_.addingTimeInterval(kSecondsPerDay);  // past midnight
    }
    // Updated before fixes without a position are left out, so a midnight that falls in a gap in
    // reception is still noticed.
    lastTimeOfDay_ = fix.timeOfDay;
    const auto where = fix.ggaPosition ? fix.ggaPosition : fix.rmcPosition;
    if (fix.noFix || !where) return;
    const auto hdop = fix.gsaHdop ? fix.gsaHdop : fix.ggaHdop;
    std::optional<double> speed;
    // The first speed present is used: VTG km/h, then VTG knots, then RMC knots. 36 km/h gives 10
    // m/s.
    if (fix.vtgKmh) {
      speed = *fix.vtgKmh / 3.6;
    } else if (fix.vtgKnots) {
      speed = *fix.vtgKnots * kMetersPerSecondPerKnot;
    } else if (fix.rmcKnots) {
      speed = *fix.rmcKnots * kMetersPerSecondPerKnot;
    }
    if (!isPlausible({speed, fix.altitude, hdop, fix.vdop})) {
      ++result_.implausibleFixes;
      return;
    }

    Location location;
    location.timestamp = day_.addingTimeInterval(*fix.timeOfDay);
    location.coordinate = *where;
    location.altitude = fix.altitude.value_or(0.0);
    // The flag tells a missing altitude from a real one of 0 m, since both are stored as 0.0.
    const ReplayAccuracies accuracies =
        accuraciesFromDilution(hdop, fix.vdop, fix.altitude.has_value());
    location.horizontalAccuracy = accuracies.horizontal;
    location.verticalAccuracy = accuracies.vertical;
    // Without a reported speed the field keeps its -1 marker, which leaves it open to
    // deriveMissingMotion.
    if (speed) location.speed = *speed;
    const auto course = fix.vtgCourse ? fix.vtgCourse : fix.rmcCourse;
    // A course of 360 becomes 0.
    if (course && *course >= 0) location.course = std::fmod(*course, 360.0);
    result_.locations.push_back(location);
  }

  NmeaReadResult result_;
  Fix fix_;
  Date day_;  // midnight UTC of the fixes being read; 2001-01-01 until an RMC dates them
  std::optional<double> lastTimeOfDay_;
};

}  // namespace

std::string NmeaReadResult::leftOut() const {
  return countedList({{badSentences, "bad sentence", "bad sentences"},
                      {implausibleFixes, "implausible fix", "implausible fixes"}});
}

// Unlike leftOut(), also counts sentences of types not read, which can explain why a file gave
// nothing.
std::string NmeaReadResult::whyNoFix() const {
  const std::string counts = countedList(
      {{badSentences, "bad sentence (checksum or field)", "bad sentences (checksum or field)"},
       {implausibleFixes, "implausible fix", "implausible fixes"},
       {ignoredSentences, "sentence of a type not read", "sentences of types not read"}});
  return counts.empty() ? "the file holds no NMEA sentence"
                        : "no sentence gave a position with a time (" + counts + ")";
}

// A last line without a newline is read too, and a trailing newline adds no empty line.
NmeaReadResult parseNmea(std::string_view text) {
  NmeaReader reader;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    reader.readLine(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return reader.finish();
}

// Works in chunks of 64 KiB, so the raw text is never held whole. A line cut by a chunk's end
// stays in `line` and is continued by the next chunk.
NmeaReadResult readNmea(files::FileReader& file, const std::filesystem::path& path) {
  NmeaReader reader;
  std::string line;  // assembled across chunks, at most kMaxSentenceBytes + 1 bytes
  char buffer[65536];
  while (true) {
    const std::ptrdiff_t got = file.read(buffer);
    if (got < 0) throw LocationFileError(path.string() + ": " + trackFileReadError(errno));
    if (got == 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const auto newline = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, newline);
      // One byte past the limit is kept, enough for readLine to judge the line too long.
      line.append(piece.substr(0, kMaxSentenceBytes + 1 - line.size()));
      // No newline left in this chunk: keep the partial line and read on.
      if (newline == std::string_view::npos) break;
      reader.readLine(line);
      line.clear();
      chunk.remove_prefix(newline + 1);
    }
  }
  // The file may end without a newline.
  if (!line.empty()) reader.readLine(line);
  return reader.finish();
}

NmeaReadResult readNmeaFile(const std::filesystem::path& path) {
  files::FileReader reader = openTrackFile(path);
  return readNmea(reader, path);
}

std::shared_ptr<ReplayLocationSource> makeNmeaReplaySource(const std::filesystem::path& path,
                                                           RunLoop& runLoop,
                                                           ReplayOptions options) {
  NmeaReadResult result = readNmeaFile(path);
  // A file without a usable fix is refused here, with the counts as the reason, rather than
  // replayed as an empty track.
  if (result.locations.empty()) {
    throw LocationFileError(path.string() + ": no usable fix: " + result.whyNoFix());
  }
  return ReplayLocationSource::create(std::move(result.locations), runLoop, options);
}

}  // namespace platform
