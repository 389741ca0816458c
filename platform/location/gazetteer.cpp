/*
 * Decodes a stream of places and answers nearest-place queries through a latitude/longitude grid.
 * Parsing frames each message with a cursor and adds its deltas to coordinates that run through
 * the whole stream, so places must be read in order and one bad message fails the lot. The
 * constructor then sorts the places by cell and records where each cell starts. A query turns its
 * radius into a block of rows and columns and measures the distance to the places in those cells
 * only.
 */
#include "platform/location/gazetteer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/location/spherical_distance.hpp"

namespace platform {
namespace {

// The length of one degree along a meridian, about 111 km.
constexpr double kMetersPerDegree = kEarthMeanRadius * std::numbers::pi / 180;
// 180 / 0.5 gives 360 rows and 360 / 0.5 gives 720 columns, 259,200 cells in all.
constexpr int kLatitudeCells = static_cast<int>(180 / Gazetteer::kCellDegrees);
constexpr int kLongitudeCells = static_cast<int>(360 / Gazetteer::kCellDegrees);
constexpr double kCoordinateUnit = 1e-5;  // degrees per unit of the stream
// No step between two places spans more than the globe (360 degrees in units of the stream); a
// larger one is damage, and refusing it keeps the running sums far from overflowing.
constexpr std::int64_t kMaxCoordinateDelta = 36'000'000;

enum WireType : std::uint64_t { varint = 0, fixed64 = 1, lengthDelimited = 2, fixed32 = 5 };

// A bounds-checked cursor over protobuf bytes: every read fails instead of passing the end.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  bool atEnd() const { return position_ >= bytes_.size(); }

  std::optional<std::uint64_t> varint() {
    std::uint64_t value = 0;
    // Seven bits per byte, lowest group first, until a byte without the high bit: AC 02 reads as
    // 44 + (2 << 7) = 300.
    for (int shift = 0; shift < 64; shift += 7) {
      if (atEnd()) return std::nullopt;
      const auto byte = static_cast<unsigned char>(bytes_[position_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;  // more than ten bytes: not a varint
  }
  std::optional<std::string_view> bytes(std::uint64_t count) {
    // Compared with what is left, because position_ + count could wrap for a huge count. The
    // subtraction can't go below zero, as position_ never passes the end.
    if (count > bytes_.size() - position_) return std::nullopt;
    const std::string_view out = bytes_.substr(position_, count);
    position_ += count;
    return out;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Undoes the zigzag mapping, where 0, 1, 2, 3 stand for 0, -1, 1, -2. For 3: 3 >> 1 is 1, the low
// bit gives -1, and 1 ^ -1 is -2.
std::int64_t zigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// One place's message; the running coordinates are updated by the deltas it holds.
bool readPlace(std::string_view message, std::int64_t& longitude, std::int64_t& latitude,
               std::string& name) {
  Cursor cursor(message);
  while (!cursor.atEnd()) {
    const std::optional<std::uint64_t> key = cursor.varint();
    if (!key) return false;
    // The key packs the field number above three bits of wire type: 80 is field 10 (80 >> 3) with
    // type 0 (80 & 7).
    const std::uint64_t field = *key >> 3;
    switch (*key & 7) {
      case varint: {
        const std::optional<std::uint64_t> value = cursor.varint();
        if (!value) return false;
        // The value of a skipped field has been read by now, which leaves the cursor on the next
        // key.
        if (field != 10 && field != 11) break;
        const std::int64_t delta = zigzag(*value);
        if (delta > kMaxCoordinateDelta || delta < -kMaxCoordinateDelta) return false;
        (field == 10 ? longitude : latitude) += delta;
        break;
      }
      case lengthDelimited: {
        const std::optional<std::uint64_t> length = cursor.varint();
        if (!length) return false;
        const std::optional<std::string_view> text = cursor.bytes(*length);
        if (!text) return false;
        // A repeated name field replaces the earlier one; without the field the name stays empty.
        if (field == 2) name = std::string(*text);
        break;
      }
      case fixed64:
        if (!cursor.bytes(8)) return false;
        break;
      case fixed32:
        if (!cursor.bytes(4)) return false;
        break;
      default:  // groups are not used by the format
        return false;
    }
  }
  return true;
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

}  // namespace

std::optional<Gazetteer> Gazetteer::parse(std::string_view stream, std::string* error) {
  const auto fail = [&](std::string why) -> std::optional<Gazetteer> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::vector<GazetteerPlace> places;
  Cursor cursor(stream);
  // Declared outside the loop because each message holds differences to the previous place; one
  // without a delta keeps the previous value.
  std::int64_t longitude = 0;
  std::int64_t latitude = 0;
  while (!cursor.atEnd()) {
    const std::string place = "place " + std::to_string(places.size() + 1);
    const std::optional<std::uint64_t> length = cursor.varint();
    if (!length) return fail(place + ": truncated length");
    const std::optional<std::string_view> message = cursor.bytes(*length);
    if (!message) return fail(place + ": truncated");
    std::string name;
    if (!readPlace(*message, longitude, latitude, name)) return fail(place + ": malformed");
    const Coordinate2D coordinate{static_cast<double>(latitude) * kCoordinateUnit,
                                  static_cast<double>(longitude) * kCoordinateUnit};
    // Each delta may pass its own limit while the sum leaves the globe, so the sum is tested too;
    // exactly 90 and 180 are accepted.
    if (std::abs(coordinate.latitude) > 90 || std::abs(coordinate.longitude) > 180) {
      return fail(place + ": position out of range");
    }
    places.push_back(GazetteerPlace{std::move(name), coordinate});
  }
  if (places.empty()) return fail("no places");
  return Gazetteer(std::move(places));
}

// Numbers cells row by row from the south-west corner: 48.85, 2.35 falls in row 277 and column
// 364, so cell 277 * 720 + 364 = 199,804. The clamp puts latitude 90, which would give row 360,
// into the last row, 359.
std::size_t Gazetteer::cellOf(Coordinate2D c) {
  const int row = std::clamp(static_cast<int>(std::floor((c.latitude + 90) / kCellDegrees)), 0,
                             kLatitudeCells - 1);
  const int column = std::clamp(static_cast<int>(std::floor((c.longitude + 180) / kCellDegrees)), 0,
                                kLongitudeCells - 1);
  return static_cast<std::size_t>(row) * kLongitudeCells + static_cast<std::size_t>(column);
}

Gazetteer::Gazetteer(std::vector<GazetteerPlace> places) : places_(std::move(places)) {
  std::stable_sort(places_.begin(), places_.end(), [](const auto& a, const auto& b) {
    return cellOf(a.coordinate) < cellOf(b.coordinate);
  });
  const std::size_t cells = static_cast<std::size_t>(kLatitudeCells) * kLongitudeCells;
  cellStart_.assign(cells + 1, 0);
  // Each count goes one slot past its cell so that the running sum below turns counts into starts:
  // counts 2, 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5, where the middle cell is the
  // empty range 2 to 2.
  for (const GazetteerPlace& place : places_) ++cellStart_[cellOf(place.coordinate) + 1];
  for (std::size_t i = 1; i <= cells; ++i) cellStart_[i] += cellStart_[i - 1];
}

const GazetteerPlace* Gazetteer::nearest(Coordinate2D coordinate, double radius) const {
  // Written as !(radius >= 0) so that a NaN radius is refused along with a negative one.
  if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude) ||
      !(radius >= 0)) {
    return nullptr;
  }
  const double latitudeReach = radius / kMetersPerDegree;
  // A degree of longitude shrinks with the cosine of the latitude, to half its length at 60
  // degrees, so the cosine is taken at the highest latitude in reach. The 89.9 limit keeps it
  // above zero for the division.
  const double cosine =
      std::cos(radians(std::min(std::abs(coordinate.latitude) + latitudeReach, 89.9)));
  const double longitudeReach = std::min(180.0, latitudeReach / cosine);
  const int row0 = std::max(
      0, static_cast<int>(std::floor((coordinate.latitude - latitudeReach + 90) / kCellDegrees)));
  const int row1 = std::min(
      kLatitudeCells - 1,
      static_cast<int>(std::floor((coordinate.latitude + latitudeReach + 90) / kCellDegrees)));
  // Unlike the rows, columns may leave the grid here: longitude -179.9 with a reach of 1 gives
  // column -2, which the loop wraps to 718.
  const int column0 =
      static_cast<int>(std::floor((coordinate.longitude - longitudeReach + 180) / kCellDegrees));
  const int column1 =
      static_cast<int>(std::floor((coordinate.longitude + longitudeReach + 180) / kCellDegrees));
  // A reach of 180 spans 721 columns, the last being the first again; the limit keeps a cell from
  // being scanned twice.
  const int columns = std::min(column1 - column0 + 1, kLongitudeCells);
  const GazetteerPlace* best = nullptr;
  // Starting from the radius, with <= below, lets a place exactly at the radius count; of equally
  // near places the last scanned wins.
  double bestDistance = radius;
  for (int row = row0; row <= row1; ++row) {
    for (int step = 0; step < columns; ++step) {
      // Columns wrap around the antimeridian.
      const int column = ((column0 + step) % kLongitudeCells + kLongitudeCells) % kLongitudeCells;
      const std::size_t cell =
          static_cast<std::size_t>(row) * kLongitudeCells + static_cast<std::size_t>(column);
      for (std::uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
        const double distance = sphericalDistance(coordinate, places_[i].coordinate);
        if (distance <= bestDistance) {
          bestDistance = distance;
          best = &places_[i];
        }
      }
    }
  }
  // Points into places_, so it must not outlive the gazetteer; null when no scanned place was
  // within the radius.
  return best;
}

}  // namespace platform
