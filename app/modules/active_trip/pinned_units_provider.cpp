/*
 * Answers unit queries from a wrapped provider, or from one remembered reading while a Pin is
 * alive.
 */
#include "app/modules/active_trip/pinned_units_provider.hpp"

#include "platform/foundation/fatal_error.hpp"

namespace korvane {

PinnedUnitsProvider::PinnedUnitsProvider(std::shared_ptr<const trellium::IUnitsProvider> base)
    : base_(std::move(base)) {
  if (!base_) platform::fatalError("PinnedUnitsProvider needs a units provider");
}

PinnedUnitsProvider::Pin::Pin(PinnedUnitsProvider& provider)
    : provider_(provider), outermost_(!provider.pinned_) {
  provider_.pinned_ = true;
}

PinnedUnitsProvider::Pin::~Pin() {
  // An inner Pin must leave the state alone, or the outer one would lose its reading halfway.
  if (!outermost_) return;
  provider_.pinned_ = false;
  provider_.units_.reset();
}

trellium::Units PinnedUnitsProvider::units() const {
  if (!pinned_) return base_->units();
  if (!units_) units_ = base_->units();
  return *units_;
}

trellium::UnitFactors PinnedUnitsProvider::factors() const {
  // Pinned factors go through units(), so both come from the same reading.
  return pinned_ ? trellium::unitFactors(units()) : base_->factors();
}

}  // namespace korvane
