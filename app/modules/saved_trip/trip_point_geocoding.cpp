#include "app/modules/saved_trip/trip_point_geocoding.hpp"

#include "app/core/injected_values.hpp"
#include "app/modules/active_trip/reverse_geocode.hpp"
#include "tracking/log_writer.hpp"

namespace korvane {

namespace {

class ReverseTripPointGeocoding final : public TripPointGeocoding {
 public:
  explicit ReverseTripPointGeocoding(ReverseGeocode geocode) : geocode_(std::move(geocode)) {}

  void geocode(platform::Coordinate2D coordinate, Completion completion) override {
    if (!geocode_) {
      completion(std::nullopt);
      return;
    }
    geocode_(coordinate, [completion = std::move(completion)](std::vector<std::string> lines,
                                                              std::optional<std::string> error) {
      if (error) {
        InjectedValues::logger.get()->write(trellium::LogPriority::error,
                                            "Failed to reverse geocode " + *error);
        completion(std::nullopt);
        return;
      }
      completion(std::move(lines));
    });
  }
  bool isAvailable() const override { return static_cast<bool>(geocode_); }

 private:
  ReverseGeocode geocode_;
};

}  // namespace

std::shared_ptr<TripPointGeocoding> makeTripPointGeocoding() {
  return std::make_shared<ReverseTripPointGeocoding>(makeReverseGeocode());
}

}  // namespace korvane
