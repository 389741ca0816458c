#include "platform/ui/activity_view_controller.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/main_thread.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/share_destination.hpp"
#include "platform/ui/view.hpp"

namespace platform {

namespace {

const Size kPopoverSize{375, 500};         // points, the sheet as a popover on a tablet
constexpr double kPhoneSheetHeight = 420;  // points, the sheet at a phone's bottom edge

}  // namespace

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items)
    : items_(std::move(items)) {
  setModalPresentationStyle(presentsAsFloatingSheet() ? ModalPresentationStyle::popover
                                                      : ModalPresentationStyle::overFullScreen);
}

std::optional<std::string> ActivityViewController::value(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<ActivityValue> ActivityViewController::itemsFor(
    const std::optional<std::string>& activityType) const {
  std::vector<ActivityValue> values;
  for (const auto& item : items_) {
    if (const auto* value = std::get_if<ActivityValue>(&item)) {
      values.push_back(*value);
    } else if (const auto& source = std::get<std::shared_ptr<ActivityItemSource>>(item)) {
      if (auto given = source->item(activityType)) values.push_back(*given);
    }
  }
  return values;
}

std::optional<LinkMetadata> ActivityViewController::linkMetadata() const {
  for (const auto& item : items_) {
    const auto* source = std::get_if<std::shared_ptr<ActivityItemSource>>(&item);
    if (source && *source) {
      if (auto metadata = (*source)->linkMetadata()) return metadata;
    }
  }
  return std::nullopt;
}

bool ActivityViewController::complete(const std::string& activityType, bool animated) {
  if (finished_) return false;
  if (std::find(excluded_.begin(), excluded_.end(), activityType) != excluded_.end()) return false;
  if (Application::isInstalled()) {
    if (const auto& destination = Application::shared().shareDestination()) {
      auto written = destination->write(*this, activityType);
      if (!written.ok()) {
        std::fprintf(stderr, "Warning: the share was not written: %s\n", written.error().c_str());
      }
    }
  }
  finish(activityType, true, animated);
  return true;
}

bool ActivityViewController::cancel(bool animated) {
  if (finished_) return false;
  finish(std::nullopt, false, animated);
  return true;
}

void ActivityViewController::finish(const std::optional<std::string>& type, bool completed,
                                    bool animated) {
  assertMainThread();
  auto keep = shared_from_this();
  finished_ = true;
  if (presentingViewController()) dismiss(animated);
  if (auto handler = std::move(completion_)) handler(type, completed);
}

Size ActivityViewController::preferredContentSize() const {
  if (showsAsPopover()) return kPopoverSize;
  return ViewController::preferredContentSize();
}

void ActivityViewController::loadView() {
  const Rect screen = Application::isInstalled() ? Application::shared().screen().bounds() : Rect{};
  auto root = std::make_shared<View>(screen);
  root->setBackgroundColor(Color::gray(0.95));
  setView(root);
}

void ActivityViewController::viewWillAppear(bool animated) {
  finished_ = false;
  FloatingController::viewWillAppear(animated);
}

void ActivityViewController::placeIn(const Rect& area) {
  auto root = viewIfLoaded();
  if (showsAsPopover()) {
    root->setFrame(popoverPresentationController().frameFor(kPopoverSize, area));
  } else {
    root->setFrame(Rect::make(0, area.maxY() - kPhoneSheetHeight, area.width(), kPhoneSheetHeight));
  }
}

}  // namespace platform
