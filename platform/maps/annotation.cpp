/*
 * Keeps the handlers that watch an annotation's coordinate and runs them on each announcement. The
 * annotation owns the handler table, while a token holds a weak pointer to it and an id, so either
 * may go first. Ending an observation erases its entry from the table.
 */
#include "platform/maps/annotation.hpp"

#include <vector>

#include "platform/foundation/main_thread.hpp"

namespace platform {

AnnotationObservation::AnnotationObservation(AnnotationObservation&& other) noexcept
    : observers_(std::move(other.observers_)), id_(other.id_) {
  // Ids start at 1, so 0 matches no handler.
  other.id_ = 0;
}

AnnotationObservation& AnnotationObservation::operator=(AnnotationObservation&& other) noexcept {
  if (this != &other) {
    // The observation held so far must end first; otherwise its handler would stay with no token
    // left to remove it.
    invalidate();
    observers_ = std::move(other.observers_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void AnnotationObservation::invalidate() {
  if (const auto observers = observers_.lock()) observers->handlers.erase(id_);
  observers_.reset();
  id_ = 0;
}

bool AnnotationObservation::isValid() const {
  const auto observers = observers_.lock();
  return observers && observers->handlers.contains(id_);
}

Annotation::Annotation() : observers_(std::make_shared<detail::CoordinateObservers>()) {}

AnnotationObservation Annotation::observeCoordinate(std::function<void()> handler) {
  assertMainThread();
  const std::uint64_t id = observers_->nextId++;
  observers_->handlers.emplace(id, std::make_shared<std::function<void()>>(std::move(handler)));
  return AnnotationObservation(observers_, id);
}

void Annotation::coordinateDidChange() {
  assertMainThread();
  // A copy: a handler may start or end observations while the others wait their turn.
  std::vector<std::shared_ptr<std::function<void()>>> handlers;
  // Sharing the pointers keeps a handler alive while it ends its own observation. If the first of
  // two handlers ends the second, the second still runs this time.
  handlers.reserve(observers_->handlers.size());
  for (const auto& [id, handler] : observers_->handlers) handlers.push_back(handler);
  for (const auto& handler : handlers) (*handler)();
}

}  // namespace platform
