#pragma once

// WidgetHost: what the system's widget host does for one program: it takes the program's widget
// bundle, asks a configuration's timeline provider for a placeholder, a snapshot or a timeline,
// picks the entry for now, renders its content for a family with the environment set, and
// records the links.
//
// Invariants:
//  1. The bundle's body is read once, when the host is made.
//  2. Requests run synchronously on the calling thread (the host's thread). A completion counts
//     the first time it is called; a second call is ignored and logged; a request that returns
//     without calling it fails with "no timeline".
//  3. The entry shown is the last one dated at or before now, else the first.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/result.hpp"
#include "platform/widgets/display_list.hpp"
#include "platform/widgets/environment_values.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/widget_configuration.hpp"

namespace platform::widgets {

enum class TimelineRequest { placeholder, snapshot, timeline };

struct RenderOptions {
  WidgetFamily family = WidgetFamily::systemSmall;
  TimelineRequest request = TimelineRequest::timeline;
  RedactionReasons redactionReasons;
  WidgetRenderingMode renderingMode = WidgetRenderingMode::fullColor;
  ColorScheme colorScheme = ColorScheme::light;
  bool isPreview = false;
};

/// One rendered entry: what it drew, with the timeline's policy and the entry's date.
struct WidgetRendering {
  DisplayList displayList;
  ReloadPolicy policy = ReloadPolicy::never();
  Date entryDate;

  /// The sidecar written beside the PNG:
  ///   {"widgetURL":"…"|null,"links":[{"rect":[x,y,w,h],"url":"…"}],
  ///    "policy":"never"|"atEnd"|{"after":<unix seconds>},"entryDate":<unix seconds>}
  std::string sidecarJSON() const;
};

/// Where a tap lands, from a sidecar: the topmost link region holding the point, else the
/// widget's URL, else nothing (the app opens plainly). Why not for a sidecar that does not decode.
platform::Result<std::optional<std::string>, std::string> tapTarget(std::string_view sidecarJSON,
                                                                    Point point);

class WidgetHost {
 public:
  using Log = std::function<void(std::string_view message)>;

  /// `deviceProfile` names the size table's row ("phone", ...); `scale` is pixels per point.
  WidgetHost(const WidgetBundle& bundle, std::shared_ptr<const ResourceBundle> resources,
             std::string deviceProfile, double scale, const Clock& clock, Log log);

  const std::vector<WidgetConfiguration>& configurations() const { return configurations_; }
  /// The configuration of `kind`, or of the kind ending in "." + `kind`; nullptr when none.
  const WidgetConfiguration* configuration(std::string_view kind) const;
  /// The widget's size in this host's device profile.
  Size widgetSize(WidgetFamily family) const;

  /// Asks for an entry and renders it. An error text when the provider gave nothing.
  platform::Result<WidgetRendering, std::string> render(const WidgetConfiguration& configuration,
                                                        const RenderOptions& options) const;

  /// The display list's pixels at the host's scale.
  std::shared_ptr<const platform::Image> paint(const DisplayList& list) const;

 private:
  platform::Result<WidgetConfiguration::EntryTimeline, std::string> request(
      const WidgetConfiguration& configuration, const RenderOptions& options) const;

  std::vector<WidgetConfiguration> configurations_;
  std::shared_ptr<const ResourceBundle> resources_;
  std::string deviceProfile_;
  double scale_;
  const Clock& clock_;
  Log log_;
};

}  // namespace platform::widgets
