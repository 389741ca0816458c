#pragma once

// InjectedRegistration: how long the dependency container's slots hold what was written in them.
// The service assembly opens one before it fills the slots and hands it to the application
// delegate, which holds it as long as the app lives, as an observer holds its subscription. When
// it ends, every slot is empty again: an app's services do not outlive the app, and a required key
// read after the app is gone stops the program as one read before the assembly does.
//
// The slots are the app's one process-wide state that depends on the device or the application,
// since a process may run one app after another (every test does). Other statics keep only what
// any app in the process would compute alike: the texts read once, the compiled link patterns.
//
// Invariants:
//  1. A slot is written only while a registration is current; a write outside one is a
//     programming error (the program stops). So every filled slot is known to the current
//     registration, which empties it when it ends.
//  2. At most one registration is current: opening one makes it the current one and takes over
//     the slots the previous one filled. A registration that is no longer current empties
//     nothing when it ends (an app torn down after the next one was launched leaves the newer
//     app's slots alone).
//  3. Opened, written and ended on the main thread only, as the slots are written.
//
// States: none current -> open() -> current -> end() of the current one (or its destruction) ->
// none current, every slot empty.

#include <cstdint>
#include <string_view>

namespace korvane {

class InjectedRegistration {
 public:
  /// No registration: ending it empties nothing.
  InjectedRegistration() = default;
  /// Opens a registration and makes it the current one (invariant 2).
  [[nodiscard]] static InjectedRegistration open();

  InjectedRegistration(InjectedRegistration&& other) noexcept;
  InjectedRegistration& operator=(InjectedRegistration&& other) noexcept;
  InjectedRegistration(const InjectedRegistration&) = delete;
  InjectedRegistration& operator=(const InjectedRegistration&) = delete;
  ~InjectedRegistration() { end(); }

  /// Empties every slot when this is the current registration; nothing otherwise.
  void end();
  bool isCurrent() const;

  /// Called by every slot write, before it: remembers how to empty the slot of `keyName`, and
  /// stops the program when no registration is current (invariant 1).
  static void willWrite(std::string_view keyName, void (*emptySlot)());

 private:
  explicit InjectedRegistration(std::uint64_t generation) : generation_(generation) {}

  std::uint64_t generation_ = 0;  // which registration this is; 0: none
};

}  // namespace korvane
