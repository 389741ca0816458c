#pragma once

// WidgetConfiguration: one widget as the host sees it: its kind, texts, families, margins and
// its timeline provider with the content view for each entry, the entry type erased.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/timeline.hpp"
#include "platform/widgets/view.hpp"

namespace platform::widgets {

class WidgetConfiguration {
 public:
  /// An entry with its content view already built.
  struct Entry {
    Date date;
    View content;
  };
  struct EntryTimeline {
    std::vector<Entry> entries;
    ReloadPolicy policy = ReloadPolicy::atEnd();
  };
  /// The provider's three requests over erased entries.
  struct Requests {
    std::function<Entry(const TimelineContext&)> placeholder;
    std::function<void(const TimelineContext&, std::function<void(Entry)>)> snapshot;
    std::function<void(const TimelineContext&, std::function<void(EntryTimeline)>)> timeline;
  };

  WidgetConfiguration(std::string kind, Requests requests);

  // Modifiers, as the widget declares itself.
  /// Localisation keys of the name and description shown in the widget gallery.
  WidgetConfiguration configurationDisplayName(std::string key) const;
  WidgetConfiguration description(std::string key) const;
  /// The families offered, in order (the three home-screen families unless given).
  WidgetConfiguration supportedFamilies(std::vector<WidgetFamily> families) const;
  /// The content reaches the widget's edges (no content margins).
  WidgetConfiguration contentMarginsDisabled() const;

  const std::string& kind() const { return kind_; }
  const std::string& displayNameKey() const { return displayNameKey_; }
  const std::string& descriptionKey() const { return descriptionKey_; }
  const std::vector<WidgetFamily>& families() const { return families_; }
  bool supports(WidgetFamily family) const;
  bool marginsDisabled() const { return marginsDisabled_; }
  const Requests& requests() const { return requests_; }

 private:
  std::string kind_;
  Requests requests_;
  std::string displayNameKey_;
  std::string descriptionKey_;
  std::vector<WidgetFamily> families_;
  bool marginsDisabled_ = false;
};

/// A widget with no user-editable settings: `kind`, its timeline provider, and the content view
/// of each entry.
template <TimelineEntry EntryType>
WidgetConfiguration StaticConfiguration(std::string kind,
                                        std::shared_ptr<const TimelineProvider<EntryType>> provider,
                                        std::function<View(const EntryType&)> content) {
  using Entry = WidgetConfiguration::Entry;
  auto erase = [content](const EntryType& entry) { return Entry{entry.date, content(entry)}; };
  WidgetConfiguration::Requests requests;
  requests.placeholder = [provider, erase](const TimelineContext& context) {
    return erase(provider->placeholder(context));
  };
  requests.snapshot = [provider, erase](const TimelineContext& context,
                                        std::function<void(Entry)> completion) {
    provider->getSnapshot(context,
                          [erase, completion](EntryType entry) { completion(erase(entry)); });
  };
  requests.timeline = [provider, erase](
                          const TimelineContext& context,
                          std::function<void(WidgetConfiguration::EntryTimeline)> completion) {
    provider->getTimeline(context, [erase, completion](Timeline<EntryType> timeline) {
      WidgetConfiguration::EntryTimeline erased{{}, timeline.policy};
      for (const EntryType& entry : timeline.entries) erased.entries.push_back(erase(entry));
      completion(std::move(erased));
    });
  };
  return WidgetConfiguration(std::move(kind), std::move(requests));
}

/// The widgets of one program, in the order the gallery lists them. The host makes the bundle
/// once per process and reads body() once.
class WidgetBundle {
 public:
  virtual ~WidgetBundle() = default;
  virtual std::vector<WidgetConfiguration> body() const = 0;
};

}  // namespace platform::widgets
