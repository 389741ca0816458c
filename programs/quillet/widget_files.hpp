#pragma once

// Where quillet writes a rendered widget, and the writing: the PNG and beside it the sidecar
// with its links, policy and entry date, each replaced atomically.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/widgets/widget_host.hpp"

namespace quillet {

/// X.png's sidecar: X.links.json.
std::filesystem::path sidecarPath(const std::filesystem::path& picture);

/// Bytes a sidecar is read up to: the links of one widget take a few kilobytes.
inline constexpr std::uint64_t kMaxSidecarBytes = 1ull << 20;

/// The picture of a placed widget in `folder`: "<kind's last part>-<family>.png"
/// ("quickStartWidget-systemMedium.png").
std::filesystem::path instancePicturePath(const std::filesystem::path& folder,
                                          const std::string& kind,
                                          platform::widgets::WidgetFamily family);

/// Asks `configuration` for an entry, renders it and writes the PNG and the sidecar. The
/// rendering, or why there is none.
platform::Result<platform::widgets::WidgetRendering, std::string> renderToFiles(
    const platform::widgets::WidgetHost& host,
    const platform::widgets::WidgetConfiguration& configuration,
    const platform::widgets::RenderOptions& options, const std::filesystem::path& picture);

}  // namespace quillet
