/*
 * Adapts a reverse-geocode function to the interface the view model asks through: lines pass on
 * unchanged, and an error is logged if there is a log, then becomes an empty optional.
 */
#include "app/modules/saved_trip/trip_point_geocoding.hpp"

#include "tracking/log_writer.hpp"

namespace korvane {

namespace {

class ReverseTripPointGeocoding final : public TripPointGeocoding {
 public:
  ReverseTripPointGeocoding(ReverseGeocode geocode, std::shared_ptr<trellium::ILogWriter> log)
      : geocode_(std::move(geocode)), log_(std::move(log)) {}

  void geocode(platform::Coordinate2D coordinate, Completion completion) override {
    // The completion must run here too, or the caller would wait forever for its text.
    if (!geocode_) {
      completion(std::nullopt);
      return;
    }
    // Captures the log and the completion but not this object, so an answer can arrive after it is
    // gone.
    geocode_(coordinate, [log = log_, completion = std::move(completion)](GeocodeAnswer answer) {
      if (!answer.ok()) {
        if (log) {
          log->write(trellium::LogPriority::error, "Failed to reverse geocode " + answer.error());
        }
        completion(std::nullopt);
        return;
      }
      completion(std::move(answer).value());
    });
  }
  bool isAvailable() const override { return static_cast<bool>(geocode_); }

 private:
  ReverseGeocode geocode_;
  std::shared_ptr<trellium::ILogWriter> log_;
};

}  // namespace

std::shared_ptr<TripPointGeocoding> makeTripPointGeocoding(
    ReverseGeocode geocode, std::shared_ptr<trellium::ILogWriter> log) {
  return std::make_shared<ReverseTripPointGeocoding>(std::move(geocode), std::move(log));
}

}  // namespace korvane
