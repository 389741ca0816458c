/*
 * Turns a timeline provider's answer into a drawn widget with a JSON sidecar, and reads such a
 * sidecar back to resolve a tap. render() gets its entries from request(), picks one by the clock,
 * fills an environment from the options and the host's own scale and resources, and has the
 * content drawn at the profile's size. The sidecar's writer and tapTarget() agree on member names
 * and on the order of a rect's four numbers, so a change to one needs the same change in the
 * other.
 */
#include "platform/widgets/widget_host.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/json.hpp"
#include "platform/widgets/view_renderer.hpp"
#include "platform/widgets/widget_metrics.hpp"

namespace platform::widgets {
namespace {

/// Keeps the first answer of a completion and counts the calls (invariant 2).
/// Shared with the completion, so a provider that keeps it and calls it late touches nothing
/// that is gone.
template <typename Answer>
struct CompletionSlot {
  struct State {
    std::optional<Answer> answer;
    int calls = 0;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  std::function<void(Answer)> completion() const {
    return [state = state](Answer value) {
      // Only the call that raises the count from 0 to 1 stores its value. Later calls just add to
      // the count, which request() puts in its log message.
      if (++state->calls == 1) state->answer = std::move(value);
    };
  }
};

json::Json policyJSON(const ReloadPolicy& policy) {
  switch (policy.kind()) {
    case ReloadPolicy::Kind::never:
      return "never";
    case ReloadPolicy::Kind::atEnd:
      return "atEnd";
    case ReloadPolicy::Kind::after:
      return json::Json{{"after", policy.date()->unixTime()}};
  }
  return nullptr;
}

}  // namespace

std::string WidgetRendering::sidecarJSON() const {
  json::Json links = json::Json::array();
  for (const LinkRegion& link : displayList.links) {
    links.push_back(
        {{"rect", {link.frame.x(), link.frame.y(), link.frame.width(), link.frame.height()}},
         {"url", link.url}});
  }
  const json::Json document{
      {"widgetURL", displayList.widgetURL ? json::Json(*displayList.widgetURL) : json::Json()},
      {"links", std::move(links)},
      {"policy", policyJSON(policy)},
      {"entryDate", entryDate.unixTime()},
  };
  return json::dump(document);
}

platform::Result<std::optional<std::string>, std::string> tapTarget(std::string_view sidecarJSON,
                                                                    Point point) {
  using Target = std::optional<std::string>;  // a text is the target, not an error
  try {
    const json::Json document = json::parse(sidecarJSON);
    const auto& links = json::getArray(json::member(document, "links"));
    // Links stand in the order they were recorded, so where regions overlap the one recorded last
    // wins. Each link is decoded only when the walk reaches it, so a hit returns before a
    // malformed link earlier in the list is noticed.
    for (auto link = links.rbegin(); link != links.rend(); ++link) {  // topmost first
      const auto& rect = json::getArray(json::member(*link, "rect"));
      // The count is checked before the four elements are indexed below.
      if (rect.size() != 4) throw json::DecodeError("a link's rect has four numbers");
      const Rect frame = Rect::make(json::getDouble(rect[0]), json::getDouble(rect[1]),
                                    json::getDouble(rect[2]), json::getDouble(rect[3]));
      if (frame.contains(point)) return Target(json::getString(*link, "url"));
    }
    if (const json::Json* url = json::optionalMember(document, "widgetURL")) {
      return Target(json::getString(*url));
    }
    return Target();
  } catch (const json::DecodeError& decodeError) {
    return Failure{std::string(decodeError.what())};
  }
}

WidgetHost::WidgetHost(const WidgetBundle& bundle, std::shared_ptr<const ResourceBundle> resources,
                       std::string deviceProfile, double scale, const Clock& clock, Log log)
    : configurations_(bundle.body()),
      resources_(std::move(resources)),
      deviceProfile_(std::move(deviceProfile)),
      scale_(scale),
      clock_(clock),
      log_(std::move(log)) {
  // A profile's row holds a size for each family, so finding one family shows that the profile is
  // known. widgetSize() below relies on this when it dereferences its optional without a check.
  if (!widgets::widgetSize(deviceProfile_, WidgetFamily::systemSmall)) {
    fatalError("No widget sizes for the device profile \"" + deviceProfile_ + "\"");
  }
}

const WidgetConfiguration* WidgetHost::configuration(std::string_view kind) const {
  for (const WidgetConfiguration& configuration : configurations_) {
    const std::string& full = configuration.kind();
    // For "Ride", the kind "app.Ride" matches: the last four of its eight characters are equal and
    // index 3 holds the dot. "app.NightRide" does not, as a "t" stands before the suffix. The
    // strict size comparison comes first so that neither subtraction can wrap below zero.
    const bool suffix = full.size() > kind.size() &&
                        full.compare(full.size() - kind.size(), kind.size(), kind) == 0 &&
                        full[full.size() - kind.size() - 1] == '.';
    if (full == kind || suffix) return &configuration;
  }
  return nullptr;
}

Size WidgetHost::widgetSize(WidgetFamily family) const {
  return *widgets::widgetSize(deviceProfile_, family);
}

platform::Result<WidgetConfiguration::EntryTimeline, std::string> WidgetHost::request(
    const WidgetConfiguration& configuration, const RenderOptions& options) const {
  const TimelineContext context{options.family, widgetSize(options.family), options.isPreview};
  const WidgetConfiguration::Requests& requests = configuration.requests();
  using EntryTimeline = WidgetConfiguration::EntryTimeline;
  int calls = 0;
  std::optional<EntryTimeline> answer;
  switch (options.request) {
    case TimelineRequest::placeholder:
      // A placeholder is returned directly by the provider, so it needs no completion slot and
      // skips the checks at the end.
      return EntryTimeline{{requests.placeholder(context)}, ReloadPolicy::never()};
    case TimelineRequest::snapshot: {
      CompletionSlot<WidgetConfiguration::Entry> slot;
      requests.snapshot(context, slot.completion());
      calls = slot.state->calls;
      if (slot.state->answer) {
        answer = EntryTimeline{{std::move(*slot.state->answer)}, ReloadPolicy::never()};
      }
      break;
    }
    case TimelineRequest::timeline: {
      CompletionSlot<EntryTimeline> slot;
      requests.timeline(context, slot.completion());
      calls = slot.state->calls;
      answer = std::move(slot.state->answer);
      break;
    }
  }
  if (calls > 1) {
    log_(configuration.kind() + ": the provider completed " + std::to_string(calls) +
         " times; the first answer is kept");
  }
  if (!answer) return std::string("no timeline");
  // render() takes the front of the entries without asking, so an empty list has to fail here.
  if (answer->entries.empty()) return std::string("the timeline has no entry");
  return std::move(*answer);
}

platform::Result<WidgetRendering, std::string> WidgetHost::render(
    const WidgetConfiguration& configuration, const RenderOptions& options) const {
  auto answer = request(configuration, options);
  if (!answer.ok()) return answer.error();
  const auto& timeline = answer.value();

  const Date now = clock_.now();
  const WidgetConfiguration::Entry* shown = &timeline.entries.front();  // invariant 3
  // The walk goes by position and does not stop at a future entry. With dates 10, 20, 30 and now
  // at 25 it shows 20; at 5 nothing qualifies and the first stays. Listed as 20, 10, the same 25
  // shows 10, because the later position wins over the later date.
  for (const auto& entry : timeline.entries) {
    if (entry.date <= now) shown = &entry;
  }

  EnvironmentValues environment;
  environment.widgetFamily = options.family;
  environment.redactionReasons = options.redactionReasons;
  environment.widgetRenderingMode = options.renderingMode;
  environment.colorScheme = options.colorScheme;
  environment.displayScale = scale_;
  environment.bundle = resources_;
  const Size size = widgetSize(options.family);
  const double margin = contentMargin(options.family, configuration.marginsDisabled());
  return WidgetRendering{renderDisplayList(shown->content, environment, size, margin),
                         timeline.policy, shown->date};
}

std::shared_ptr<const platform::Image> WidgetHost::paint(const DisplayList& list) const {
  return widgets::paint(list, scale_);
}

}  // namespace platform::widgets
