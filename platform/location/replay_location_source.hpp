#pragma once

// A location source that plays a recorded track on the run loop's clock.
//
// The track is the world: its timeline is anchored at the first startUpdates(), and fix i falls
// due (t_i - t_0) / speedUp seconds later. A fix earlier than the one before it is played right
// after that one (the offsets never go back). Fixes that fall due while updates are stopped are
// passed on all the same; the manager drops them, as a device's fixes are lost to an app that
// is not listening. Once the last fix has been played the source is finished.
//
// Invariants:
//  1. At most one fix is scheduled on the loop at a time; each fix is played once, in order.
//  2. Delivered timestamps are deterministic: the anchor plus the fix's offset (replay clock), or
//     the recorded time, never "whenever the loop got round to it".
//  3. An authorisation request is answered with options.authorizationAnswer on the next turn of
//     the loop: the host plays a user who agrees.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/location/location.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/location_source.hpp"

namespace platform {

struct ReplayOptions {
  enum class Timestamps {
    replayClock,  // each fix is stamped with the loop's time at which it is played
    recorded,     // each fix keeps the time written in the file
  };
  double speedUp = 1.0;  // track seconds per clock second; must be positive
  Timestamps timestamps = Timestamps::replayClock;
  AuthorizationStatus authorizationAnswer = AuthorizationStatus::authorizedAlways;
};

class ReplayLocationSource final : public ILocationSource,
                                   public std::enable_shared_from_this<ReplayLocationSource> {
  struct Passkey {};

 public:
  /// Stops the program when options.speedUp is not a positive finite number.
  static std::shared_ptr<ReplayLocationSource> create(std::vector<Location> track, RunLoop& runLoop,
                                                      ReplayOptions options = {});
  ReplayLocationSource(Passkey, std::vector<Location> track, RunLoop& runLoop,
                       ReplayOptions options);

  std::size_t trackSize() const { return track_.size(); }
  std::size_t playedCount() const { return next_; }
  bool isFinished() const { return next_ == track_.size(); }
  /// Whether updates were ever started (the track's timeline is anchored).
  bool hasStarted() const { return anchor_.has_value(); }

  void attach(std::weak_ptr<ILocationSourceClient> client) override;
  void startUpdates() override;
  void stopUpdates() override {}
  void requestAlwaysAuthorization() override;

 private:
  void scheduleNext();
  void playNext();

  std::vector<Location> track_;
  std::vector<TimeInterval> offsets_;  // clock seconds from the anchor to each fix, non-decreasing
  RunLoop& runLoop_;
  ReplayOptions options_;
  std::weak_ptr<ILocationSourceClient> client_;
  std::optional<Date> anchor_;  // clock time of the first start
  std::size_t next_ = 0;        // index of the next fix to play
};

}  // namespace platform
