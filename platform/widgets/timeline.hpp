#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/widgets/widget_family.hpp"

namespace platform::widgets {

/// What the host tells a timeline provider about the widget it asks for.
struct TimelineContext {
  WidgetFamily family = WidgetFamily::systemSmall;
  Size displaySize;        // points
  bool isPreview = false;  // shown in the widget gallery, not placed
};

/// When the host asks for the next timeline.
class ReloadPolicy {
 public:
  enum class Kind {
    atEnd,  // after the last entry's date
    never,  // only when the app reloads the kind
    after,  // at date()
  };
  static ReloadPolicy atEnd() { return ReloadPolicy(Kind::atEnd, std::nullopt); }
  static ReloadPolicy never() { return ReloadPolicy(Kind::never, std::nullopt); }
  static ReloadPolicy after(Date date) { return ReloadPolicy(Kind::after, date); }

  Kind kind() const { return kind_; }
  /// The date of an `after` policy.
  std::optional<Date> date() const { return date_; }
  bool operator==(const ReloadPolicy&) const = default;

 private:
  ReloadPolicy(Kind kind, std::optional<Date> date) : kind_(kind), date_(date) {}
  Kind kind_;
  std::optional<Date> date_;
};

/// A timeline entry: any value with the date from which it is shown.
template <typename Entry>
concept TimelineEntry = std::copy_constructible<Entry> && requires(const Entry& entry) {
  { entry.date } -> std::convertible_to<Date>;
};

template <TimelineEntry Entry>
struct Timeline {
  std::vector<Entry> entries;
  ReloadPolicy policy = ReloadPolicy::atEnd();
};

/// Answers the host's three requests. The completions are to be called exactly once; the host
/// calls the provider on its own thread and takes the answer synchronously.
template <TimelineEntry Entry>
class TimelineProvider {
 public:
  virtual ~TimelineProvider() = default;
  /// An entry to show while nothing is known (must not read stored data).
  virtual Entry placeholder(const TimelineContext& context) const = 0;
  virtual void getSnapshot(const TimelineContext& context,
                           std::function<void(Entry)> completion) const = 0;
  virtual void getTimeline(const TimelineContext& context,
                           std::function<void(Timeline<Entry>)> completion) const = 0;
};

}  // namespace platform::widgets
