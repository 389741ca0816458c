/*
 * Tracks which registration owns the container's filled slots and empties them when that one ends.
 * Each write passes through willWrite(), which records how to empty the slot, and end() runs those
 * records only for the current generation. Opening again keeps the records, so the newer
 * registration takes over the slots already filled.
 */
#include "app/startup/injected_registration.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace korvane {

namespace {

struct Registrations {
  std::uint64_t current = 0;  // the current registration's generation; 0: none
  std::uint64_t opened = 0;   // the generation of the last one opened
  // How to empty each slot written since the last current registration ended.
  std::vector<void (*)()> filledSlots;
};

// Main thread only (invariant 3): no lock.
Registrations& registrations() {
  static Registrations shared;
  return shared;
}

}  // namespace

InjectedRegistration InjectedRegistration::open() {
  platform::assertMainThread();
  Registrations& all = registrations();
  // Generations are not reused: after two opens the current one is 2, so ending registration 1
  // empties nothing.
  all.current = ++all.opened;
  return InjectedRegistration(all.current);
}

// The source drops to generation 0, so its own end() leaves the slots alone.
InjectedRegistration::InjectedRegistration(InjectedRegistration&& other) noexcept
    : generation_(std::exchange(other.generation_, 0)) {}

InjectedRegistration& InjectedRegistration::operator=(InjectedRegistration&& other) noexcept {
  if (this != &other) {
    // When the incoming registration is the newer, current one, this end() only clears the old
    // generation and the slots stay filled.
    end();
    generation_ = std::exchange(other.generation_, 0);
  }
  return *this;
}

bool InjectedRegistration::isCurrent() const {
  return generation_ != 0 && generation_ == registrations().current;
}

void InjectedRegistration::end() {
  if (!isCurrent()) {
    generation_ = 0;
    return;
  }
  platform::assertMainThread();
  Registrations& all = registrations();
  // The shared state is reset before any slot is emptied, so code run by a service's destruction
  // finds no current registration, and the loop walks a list nothing else can change.
  all.current = 0;
  generation_ = 0;
  const std::vector<void (*)()> filled = std::exchange(all.filledSlots, {});
  for (const auto emptySlot : filled) emptySlot();
}

void InjectedRegistration::willWrite(std::string_view keyName, void (*emptySlot)()) {
  platform::assertMainThread();
  Registrations& all = registrations();
  if (all.current == 0) {
    platform::fatalError("InjectedValues." + std::string(keyName) +
                         " was written outside a registration: its value would outlive the app");
  }
  // A slot written twice is listed once, at its first write, which also sets the emptying order.
  if (std::find(all.filledSlots.begin(), all.filledSlots.end(), emptySlot) ==
      all.filledSlots.end()) {
    all.filledSlots.push_back(emptySlot);
  }
}

}  // namespace korvane
