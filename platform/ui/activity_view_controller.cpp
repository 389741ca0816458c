/*
 * Runs a share sheet from its list of items to a single reported outcome. Loading the view builds
 * the head and the activity rows from placeholders and link metadata, while the real items are
 * resolved per activity through itemsFor(). Taps on the sheet and direct calls meet in complete()
 * or cancel(), and both end in finish(), which dismisses and then calls the handler. The finished_
 * flag refuses a second outcome until the sheet appears again.
 */
#include "platform/ui/activity_view_controller.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/popover_placement.hpp"
#include "platform/ui/share_destination.hpp"
#include "platform/ui/share_sheet_view.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

// The activities a sheet can offer, in the order it lists them, with their titles.
constexpr std::pair<std::string_view, std::string_view> kActivities[] = {
    {ActivityType::saveToFiles, "Save to Files"},
    {ActivityType::saveToCameraRoll, "Save Image"},
    {ActivityType::mail, "Mail"},
    {ActivityType::message, "Message"},
    {ActivityType::copyToPasteboard, "Copy"},
};

/// What stands for `value` when nothing else names the item: its kind, its name or first line.
ShareSheetHead headFor(const ActivityValue& value) {
  ShareSheetHead head;
  if (const auto* file = std::get_if<SharedFile>(&value)) {
    head.kind = ShareSheetHead::Kind::file;
    head.title = file->path.filename().string();
    const std::string extension = file->path.extension().string();
    // The extension comes with its dot, so ".pdf" becomes "pdf"; the empty case is split off
    // because substr(1) throws on an empty string.
    head.fileExtension = extension.empty() ? std::string() : extension.substr(1);
  } else if (const auto* image = std::get_if<std::shared_ptr<const Image>>(&value)) {
    head.kind = ShareSheetHead::Kind::image;
    head.thumbnail = *image;
    head.title = "Image";
  } else {
    const auto& text = std::get<std::string>(value);
    // Without a line break find() gives npos and the whole text is the title; "Notes\nMonday"
    // gives "Notes".
    head.title = text.substr(0, text.find('\n'));
  }
  return head;
}

// The display form of an item, available before any activity is chosen. A null source counts as an
// empty text, so callers always get a value.
ActivityValue placeholderOf(const ActivityItem& item) {
  if (const auto* value = std::get_if<ActivityValue>(&item)) return *value;
  const auto& source = std::get<std::shared_ptr<ActivityItemSource>>(item);
  return source ? source->placeholderItem() : ActivityValue{std::string()};
}

}  // namespace

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items)
    : items_(std::move(items)) {
  setModalPresentationStyle(ModalPresentationStyle::popover);
}

std::optional<std::string> ActivityViewController::value(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<ActivityValue> ActivityViewController::itemsFor(
    const std::optional<std::string>& activityType) const {
  // The result keeps the order of the items but may be shorter: null sources and sources that
  // withhold their item add nothing.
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
      // The first source with metadata wins and later ones are not asked.
      if (auto metadata = (*source)->linkMetadata()) return metadata;
    }
  }
  return std::nullopt;
}

bool ActivityViewController::complete(const std::string& activityType, bool animated) {
  if (finished_) return false;
  // The test is against the exclusions, not against the offered list, so a type without a row in
  // the sheet can still be completed by a direct call.
  if (std::find(excluded_.begin(), excluded_.end(), activityType) != excluded_.end()) return false;
  std::optional<std::string> error;
  // With no application installed or no share destination nothing is written, error stays empty
  // and the activity counts as completed.
  if (Application::isInstalled()) {
    if (const auto& destination = Application::shared().shareDestination()) {
      auto written = destination->write(*this, activityType);
      if (!written.ok()) error = written.error();
    }
  }
  // A moved-from optional still holds a value, so !error is right whichever argument is evaluated
  // first. A failed write also returns true, since the failure is reported through the handler and
  // error().
  finish(activityType, !error, std::move(error), animated);
  return true;
}

bool ActivityViewController::cancel(bool animated) {
  if (finished_) return false;
  finish(std::nullopt, false, std::nullopt, animated);
  return true;
}

void ActivityViewController::finish(const std::optional<std::string>& type, bool completed,
                                    std::optional<std::string> error, bool animated) {
  assertMainThread();
  // Dismissing may release the last outside owner; this reference keeps the controller alive until
  // the handler has returned. It requires the controller to be owned by a shared_ptr.
  auto keep = shared_from_this();
  // Set before dismissing and before the handler runs, so that a nested complete() or cancel() is
  // refused.
  finished_ = true;
  error_ = std::move(error);
  if (presentingViewController()) dismiss(animated);
  // The handler is moved to a local, so it can set a new completion handler without destroying the
  // one that is running.
  if (auto handler = std::move(completion_)) handler(type, completed, error_);
}

std::vector<std::string> ActivityViewController::offeredActivityTypes() const {
  // Placeholders decide this, as no activity is known yet. An image counts only as an Image value:
  // a shared file whose path names a picture does not bring up the save-image row.
  bool hasImage = false;
  for (const auto& item : items_) {
    hasImage =
        hasImage || std::holds_alternative<std::shared_ptr<const Image>>(placeholderOf(item));
  }
  std::vector<std::string> offered;
  for (const auto& [type, title] : kActivities) {
    // For an image with mail excluded the result is Files, save image, message and copy, in table
    // order.
    if (type == ActivityType::saveToCameraRoll && !hasImage) continue;
    if (std::find(excluded_.begin(), excluded_.end(), type) != excluded_.end()) continue;
    offered.emplace_back(type);
  }
  return offered;
}

ShareSheetHead ActivityViewController::head() const {
  ShareSheetHead head = items_.empty() ? ShareSheetHead{} : headFor(placeholderOf(items_.front()));
  // The metadata may come from a later item than the first. It replaces the title in any case, but
  // the kind and thumbnail just when it carries an image.
  if (const auto metadata = linkMetadata()) {
    // A picture's source names it and gives its thumbnail.
    head.title = metadata->title;
    if (metadata->image) {
      head.kind = ShareSheetHead::Kind::image;
      head.thumbnail = metadata->image;
    }
  }
  const std::string subject = value("Subject").value_or("");
  // A subject equal to the title is not shown twice.
  if (subject != head.title) head.subtitle = subject;
  return head;
}

Size ActivityViewController::preferredContentSize() const {
  // sheet_ is null until loadView() has run; until then the base class's size is used.
  if (showsAsPopover() && sheet_) return Size{ShareSheetView::kPopoverWidth, sheet_->height()};
  return ViewController::preferredContentSize();
}

void ActivityViewController::loadView() {
  std::vector<ShareSheetActivity> rows;
  // The offered types come from kActivities, so each finds its title there and the rows keep the
  // table's order.
  for (const std::string& type : offeredActivityTypes()) {
    for (const auto& [known, title] : kActivities) {
      if (known == type) rows.push_back({type, std::string(title)});
    }
  }
  // The controller owns the sheet and the sheet gets these callbacks; a strong pointer in them
  // would form a cycle and keep both alive. Once the controller is gone, a tap does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  const auto self = [weak] {
    return std::static_pointer_cast<ActivityViewController>(weak.lock());
  };
  sheet_ = ShareSheetView::make(
      head(), rows,
      [self](const std::string& type) {
        if (auto sheet = self()) sheet->complete(type);
      },
      [self] {
        if (auto sheet = self()) sheet->cancel();
      });
  if (showsAsPopover()) {
    castPopoverShadow(*sheet_->layer());
  } else {
    sheet_->setBottomSheet();
  }
  setView(sheet_);
}

void ActivityViewController::viewWillAppear(bool animated) {
  // A controller may be presented again; without this reset, complete() and cancel() would keep
  // refusing and the old error would remain.
  finished_ = false;
  error_.reset();
  FloatingController::viewWillAppear(animated);
}

void ActivityViewController::placeIn(const Rect& area) {
  auto root = viewIfLoaded();
  if (!showsAsPopover()) {
    // The sheet grows by the bottom safe area and stays flush with the area's lower edge: a height
    // of 300 and an inset of 34 in an area ending at 812 put its top at 478. The view must be
    // loaded and in a window by now.
    const double height = sheet_->height() + root->window()->safeAreaInsets().bottom;
    root->setFrame(Rect::make(area.minX(), area.maxY() - height, area.width(), height));
    return;
  }
  const PopoverPlacement placement = placePopover(
      popoverPresentationController(), preferredContentSize(), popoverArea(*root->window()));
  const Rect frame = placement.frame();
  root->setFrame(frame);
  // The arrow tip is made relative to the sheet's own origin: a tip at (200, 300) with the frame
  // at (50, 100) becomes (150, 200).
  sheet_->setArrow(placement.arrow,
                   Point{placement.arrowTip.x - frame.minX(), placement.arrowTip.y - frame.minY()});
}

}  // namespace platform
