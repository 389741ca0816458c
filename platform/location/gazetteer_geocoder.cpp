/*
 * Answers reverse geocoding requests from a place index held in memory. The first request starts a
 * read and parse on a background queue, and requests that arrive meanwhile collect in `waiting_`.
 * The outcome is posted back to the main queue, where `didRead` settles the state and drains the
 * waiting requests through `answer`. The background work touches only the constant path and its
 * own locals, so the state, index and deque need no lock.
 */
#include "platform/location/gazetteer_geocoder.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform {

std::filesystem::path GazetteerGeocoder::defaultFile() {
  // A variable that is set but empty counts as unset.
  if (const char* named = std::getenv("KORVANE_GAZETTEER"); named != nullptr && *named != '\0') {
    return named;
  }
#ifdef KORVANE_DEFAULT_GAZETTEER
  return KORVANE_DEFAULT_GAZETTEER;
#else
  return "gazetteer/cities.pbf";
#endif
}

std::shared_ptr<GazetteerGeocoder> GazetteerGeocoder::create(
    std::filesystem::path file, std::function<void(std::string_view)> diagnostics) {
  // `shared_from_this` needs an owning shared_ptr; the private Passkey keeps outside code from
  // constructing the object any other way.
  return std::make_shared<GazetteerGeocoder>(Passkey{}, std::move(file), std::move(diagnostics));
}

GazetteerGeocoder::GazetteerGeocoder(Passkey, std::filesystem::path file,
                                     std::function<void(std::string_view)> diagnostics)
    : file_(std::move(file)), diagnostics_(std::move(diagnostics)) {}

void GazetteerGeocoder::reverseGeocode(const Location& location, Completion completion) {
  assertMainThread();
  Request request{location.coordinate, std::move(completion)};
  switch (state_) {
    case State::unread:
      waiting_.push_back(std::move(request));
      startReading();
      return;
    case State::reading:
      waiting_.push_back(std::move(request));
      return;
    case State::ready:
    case State::failed:
      // Posted even though the outcome is known, so the completion cannot run inside the caller's
      // own call.
      DispatchQueue::main().async(
          [self = shared_from_this(), request = std::move(request)]() mutable {
            self->answer(std::move(request));
          });
      return;
  }
}

void GazetteerGeocoder::startReading() {
  // Set before the dispatch, so a second request waits instead of starting another read.
  state_ = State::reading;
  DispatchQueue::global(QualityOfService::utility).async([self = shared_from_this()] {
    std::optional<Gazetteer> gazetteer;
    std::string error;
    if (const std::optional<std::string> bytes = files::read(self->file_)) {
      gazetteer = Gazetteer::parse(*bytes, &error);
    } else {
      error = "cannot read the file";
    }
    DispatchQueue::main().async(
        [self, gazetteer = std::move(gazetteer), error = std::move(error)]() mutable {
          self->didRead(std::move(gazetteer), std::move(error));
        });
  });
}

void GazetteerGeocoder::didRead(std::optional<Gazetteer> gazetteer, std::string error) {
  if (gazetteer) {
    gazetteer_ = std::make_shared<const Gazetteer>(std::move(*gazetteer));
    state_ = State::ready;
  } else {
    error_ = "Gazetteer " + file_.string() + ": " + error;
    state_ = State::failed;
    if (diagnostics_) {
      diagnostics_(error_);
    } else {
      std::fprintf(stderr, "%s\n", error_.c_str());
    }
  }
  // The state is settled by now, so a completion that asks again is posted to the main queue and
  // answered after these.
  while (!waiting_.empty()) {
    Request request = std::move(waiting_.front());
    waiting_.pop_front();
    answer(std::move(request));
  }
}

void GazetteerGeocoder::answer(Request request) const {
  if (state_ == State::failed) {
    request.completion({}, GeocodeError{error_});
    return;
  }
  std::vector<Placemark> placemarks;
  // With no place in range, the completion gets an empty list and no error.
  if (const GazetteerPlace* place = gazetteer_->nearest(request.coordinate, kSearchRadius)) {
    placemarks.push_back(Placemark{std::nullopt, place->name, std::nullopt});
  }
  request.completion(std::move(placemarks), std::nullopt);
}

}  // namespace platform
