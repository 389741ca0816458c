/*
 * Counts the open holds: at zero a reload goes straight to the real center, otherwise its kind
 * waits in one shared list that the last hold to end empties.
 */
#include "app/bridge/held_widget_reloads.hpp"

#include <algorithm>
#include <utility>

#include "platform/foundation/main_thread.hpp"

namespace korvane {

HeldWidgetReloads::HeldWidgetReloads(std::shared_ptr<platform::widgets::IWidgetCenter> center)
    : center_(std::move(center)) {}

void HeldWidgetReloads::reloadTimelines(const std::string& kind) {
  platform::assertMainThread();
  if (holds_ == 0) {
    center_->reloadTimelines(kind);
    return;
  }
  if (std::find(held_.begin(), held_.end(), kind) == held_.end()) held_.push_back(kind);
}

HeldWidgetReloads::Hold::Hold(HeldWidgetReloads& reloads) : reloads_(reloads) {
  platform::assertMainThread();
  ++reloads_.holds_;
}

HeldWidgetReloads::Hold::~Hold() {
  // The count drops before the list is walked, and the list is swapped for an empty one, so a
  // reload asked for meanwhile cannot grow the vector under the loop.
  if (--reloads_.holds_ > 0) return;
  // A reload may write again and so ask for more: those pass straight on.
  for (const std::string& kind : std::exchange(reloads_.held_, {})) {
    reloads_.center_->reloadTimelines(kind);
  }
}

}  // namespace korvane
