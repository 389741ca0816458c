#pragma once

// HeldWidgetReloads: a widget center in front of the real one that holds back the reloads asked
// for while a Hold is open and passes each kind on once when the last Hold ends. The widget
// service writes all of an event's payloads in one write of the suite; a reload must come after
// the write of its payload, so it waits for the end of that write.
// Main thread only: a reload and a Hold assert it.

#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/widget_center.hpp"

namespace korvane {

class HeldWidgetReloads final : public platform::widgets::IWidgetCenter {
 public:
  /// `center` (not null) receives the reloads.
  explicit HeldWidgetReloads(std::shared_ptr<platform::widgets::IWidgetCenter> center);

  /// Passed on at once, or held (once per kind, in the order first asked) while a Hold is open.
  void reloadTimelines(const std::string& kind) override;

  /// Holds the reloads while it lives; holds nest, and the last to end passes them on.
  class Hold {
   public:
    explicit Hold(HeldWidgetReloads& reloads);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    HeldWidgetReloads& reloads_;
  };

 private:
  std::shared_ptr<platform::widgets::IWidgetCenter> center_;
  int holds_ = 0;                  // Hold objects alive
  std::vector<std::string> held_;  // kinds asked for while held, each once
};

}  // namespace korvane
