#pragma once

// Named notifications delivered synchronously to block observers.
//
// Invariants:
//  1. post() calls, on the posting thread, every observer of that name (and every observer of
//     all names) registered when the post began, in the order they were added.
//  2. An observer removed during a delivery (by itself or by another observer) is not called
//     again, even later in that same delivery; one added during a delivery first hears the next.
//  3. An observer lives as long as its token: dropping the last copy of the token, or
//     removeObserver(token), removes it and releases its block. A token may outlive its center.
//  4. No lock is held while a block runs, so blocks may post, add and remove freely. A block
//     running on another thread at the moment of removal may still finish that one call.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

struct Notification {
  std::string name;
  std::any userInfo;  // whatever the poster attaches; empty when nothing
};

/// One registration; remove it by dropping every copy of its token.
class NotificationObserver {
 public:
  struct Registry;
  NotificationObserver(std::weak_ptr<Registry> registry, std::uint64_t id)
      : registry_(std::move(registry)), id_(id) {}
  NotificationObserver(const NotificationObserver&) = delete;
  NotificationObserver& operator=(const NotificationObserver&) = delete;
  ~NotificationObserver() { remove(); }

  /// Stops delivery; later calls do nothing.
  void remove();

 private:
  std::weak_ptr<Registry> registry_;
  std::uint64_t id_;
};

using ObserverToken = std::shared_ptr<NotificationObserver>;

class NotificationCenter {
 public:
  using Block = std::function<void(const Notification&)>;
  using Observer = ObserverToken;

  NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  /// The process-wide center the application's lifecycle notifications go through. Classes take
  /// a NotificationCenter& in their constructor; only the composition root reads this.
  static NotificationCenter& defaultCenter();

  /// Observes `name` (an empty name observes every notification). Keep the token: the observer
  /// goes when the token does.
  [[nodiscard]] ObserverToken addObserver(std::string name, Block block);
  void removeObserver(const ObserverToken& token);

  void post(std::string name, std::any userInfo = {});
  void post(const Notification& notification);

 private:
  std::shared_ptr<NotificationObserver::Registry> registry_;
};

/// Names of the application's lifecycle notifications.
struct ApplicationNotifications {
  static constexpr const char* didBecomeActive = "ApplicationDidBecomeActiveNotification";
  static constexpr const char* willResignActive = "ApplicationWillResignActiveNotification";
  static constexpr const char* didEnterBackground = "ApplicationDidEnterBackgroundNotification";
  static constexpr const char* willEnterForeground = "ApplicationWillEnterForegroundNotification";
  static constexpr const char* willTerminate = "ApplicationWillTerminateNotification";
};

}  // namespace platform
