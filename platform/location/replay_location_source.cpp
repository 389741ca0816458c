/*
 * Plays a list of fixes by timers on the run loop. The constructor turns the timestamps into
 * offsets, the first startUpdates fixes the anchor, and from then on scheduleNext and playNext set
 * each other off through the loop until the index reaches the end of the track.
 */
#include "platform/location/replay_location_source.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform {

std::shared_ptr<ReplayLocationSource> ReplayLocationSource::create(std::vector<Location> track,
                                                                   RunLoop& runLoop,
                                                                   ReplayOptions options) {
  // Negating the comparison also catches NaN, which a test for <= 0 would let through.
  if (!(options.speedUp > 0) || !std::isfinite(options.speedUp)) {
    fatalError("ReplayLocationSource: the speed-up must be a positive number");
  }
  return std::make_shared<ReplayLocationSource>(Passkey{}, std::move(track), runLoop, options);
}

ReplayLocationSource::ReplayLocationSource(Passkey, std::vector<Location> track, RunLoop& runLoop,
                                           ReplayOptions options)
    : track_(std::move(track)), runLoop_(runLoop), options_(options) {
  offsets_.reserve(track_.size());
  TimeInterval offset = 0;
  for (const Location& location : track_) {
    const TimeInterval sinceFirst = location.timestamp.timeIntervalSince(track_.front().timestamp);
    // Fixes at 0, 10 and 8 s with a speed-up of 2 get offsets 0, 5 and 5: the third would fall at
    // 4 but is held at its predecessor's 5.
    offset = std::max(offset, sinceFirst / options_.speedUp);
    offsets_.push_back(offset);
  }
}

void ReplayLocationSource::attach(std::weak_ptr<ILocationSourceClient> client) {
  client_ = std::move(client);
}

void ReplayLocationSource::startUpdates() {
  assertMainThread();
  if (anchor_) return;  // the track goes on by itself once started
  anchor_ = runLoop_.now();
  scheduleNext();
}

void ReplayLocationSource::requestAlwaysAuthorization() {
  assertMainThread();
  // The weak pointer lets the source be destroyed before the loop's next turn; the answer is then
  // dropped.
  runLoop_.post([weakSelf = weak_from_this()] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto client = self->client_.lock()) {
      client->sourceDidChangeAuthorization(self->options_.authorizationAnswer);
    }
  });
}

void ReplayLocationSource::scheduleNext() {
  if (isFinished()) return;
  // The due time is counted from the anchor, not from now, so a late turn of the loop does not
  // delay the fixes after it.
  runLoop_.schedule(anchor_->addingTimeInterval(offsets_[next_]), [weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) self->playNext();
  });
}

void ReplayLocationSource::playNext() {
  // A copy, so restamping leaves the recorded track as it was.
  Location location = track_[next_];
  if (options_.timestamps == ReplayOptions::Timestamps::replayClock) {
    location.timestamp = anchor_->addingTimeInterval(offsets_[next_]);
  }
  // Must precede scheduleNext, which would otherwise queue this same fix again.
  ++next_;
  scheduleNext();  // before delivering, so a client that stops the loop finds the next one queued
  if (auto client = client_.lock()) client->sourceDidDeliver({location});
}

}  // namespace platform
