#pragma once

// ActivityViewController: the share sheet. Nothing leaves the process: the sheet records what it
// was given (items, subject, excluded activities, popover anchor) and the host or a test finishes
// it by choosing an activity or cancelling, which is when its completion handler runs. It shows
// what a user sees (share_sheet_view.hpp): the item at its head, the activities it offers and a
// close button, as a sheet at a phone's bottom edge or a popover pointing at its anchor.
//
// Invariants:
//   1. The completion handler runs at most once per presentation, after the sheet is dismissed:
//      with the activity type and true when an activity completed, with nothing and false when
//      cancelled, with the activity type, false and the error when the activity failed.
//   2. An excluded activity cannot be chosen (complete() refuses it and calls nothing).
//   3. The items an activity receives are resolved at the time it is chosen: an item source is
//      asked for the item for that activity and may withhold it.
//   4. With a share destination on the application, a chosen activity's items are written there
//      before the completion runs; a cancelled sheet writes nothing. A write that fails is the
//      activity's failure: nothing of it is left behind and the completion gets the error.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/graphics/image.hpp"
#include "platform/ui/presentation.hpp"
#include "platform/ui/share_sheet_view.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

/// Identifiers of the system's activities that the app names.
struct ActivityType {
  static constexpr std::string_view assignToContact = "com.apple.UIKit.activity.AssignToContact";
  static constexpr std::string_view addToReadingList = "com.apple.UIKit.activity.AddToReadingList";
  static constexpr std::string_view print = "com.apple.UIKit.activity.Print";
  static constexpr std::string_view openInIBooks = "com.apple.UIKit.activity.OpenInIBooks";
  static constexpr std::string_view saveToFiles = "com.apple.DocumentManagerUICore.SaveToFiles";
  static constexpr std::string_view message = "com.apple.UIKit.activity.Message";
  static constexpr std::string_view mail = "com.apple.UIKit.activity.Mail";
  static constexpr std::string_view copyToPasteboard = "com.apple.UIKit.activity.CopyToPasteboard";
  static constexpr std::string_view saveToCameraRoll = "com.apple.UIKit.activity.SaveToCameraRoll";
};

/// A file to share, by its path.
struct SharedFile {
  std::filesystem::path path;
  bool operator==(const SharedFile&) const = default;
};

/// One thing handed to an activity: a text, a file or an image.
using ActivityValue = std::variant<std::string, SharedFile, std::shared_ptr<const Image>>;

/// The preview header of the sheet.
struct LinkMetadata {
  std::string title;
  std::shared_ptr<const Image> image;
};

/// Supplies an item lazily, per activity.
class ActivityItemSource {
 public:
  virtual ~ActivityItemSource() = default;
  /// What the sheet shows before an activity is chosen (it tells the kind of item).
  virtual ActivityValue placeholderItem() const = 0;
  /// The item for the chosen activity (an empty type: none known); nothing withholds it.
  virtual std::optional<ActivityValue> item(
      const std::optional<std::string>& activityType) const = 0;
  virtual std::optional<LinkMetadata> linkMetadata() const { return std::nullopt; }
};

using ActivityItem = std::variant<ActivityValue, std::shared_ptr<ActivityItemSource>>;

class ActivityViewController : public FloatingController {
 public:
  /// (activity type, completed, why the activity failed)
  using CompletionHandler =
      std::function<void(const std::optional<std::string>& activityType, bool completed,
                         const std::optional<std::string>& error)>;

  explicit ActivityViewController(std::vector<ActivityItem> items);

  const std::vector<ActivityItem>& activityItems() const { return items_; }
  /// Key-value settings of the sheet ("Subject" is the one activities read).
  void setValue(const std::string& value, const std::string& key) { values_[key] = value; }
  std::optional<std::string> value(const std::string& key) const;
  const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
  void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
  void setCompletionHandler(CompletionHandler handler) { completion_ = std::move(handler); }

  /// The items `activityType` would receive, sources resolved (invariant 3).
  std::vector<ActivityValue> itemsFor(const std::optional<std::string>& activityType) const;
  /// The preview header: the first item source that offers one.
  std::optional<LinkMetadata> linkMetadata() const;
  /// The activities the sheet lists, in order: save to Files, save image (only with a picture
  /// among the items), mail, message, copy; the excluded ones left out.
  std::vector<std::string> offeredActivityTypes() const;
  /// What the sheet names at its head: the link metadata's title and picture, else the first
  /// item (a file's name, a picture, a text's first line); the subject under it.
  ShareSheetHead head() const;

  /// The user chose `activityType`: performs it, dismisses and reports it (completed, or failed
  /// with error()). False when it is excluded or the sheet was already finished.
  bool complete(const std::string& activityType, bool animated = true);
  /// The user closed the sheet: dismisses and reports the cancel.
  bool cancel(bool animated = true);
  bool isFinished() const { return finished_; }
  /// Why the chosen activity failed; nothing when it completed or the sheet was cancelled.
  const std::optional<std::string>& error() const { return error_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  Size preferredContentSize() const override;

 protected:
  void placeIn(const Rect& area) override;

 private:
  void finish(const std::optional<std::string>& type, bool completed,
              std::optional<std::string> error, bool animated);

  std::vector<ActivityItem> items_;
  std::shared_ptr<ShareSheetView> sheet_;  // the loaded view
  std::map<std::string, std::string> values_;
  std::vector<std::string> excluded_;
  CompletionHandler completion_;
  bool finished_ = false;
  std::optional<std::string> error_;
};

}  // namespace platform
