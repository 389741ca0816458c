#pragma once

// TripImageView: the last trip's map preview over the placeholder colour, stretched to fill.
//
// The preview is read only from the app group's preview folder: the URL must be a "file:" URL
// whose decoded path, links resolved, lies inside that folder and names a regular file of at
// most kMaxPreviewBytes holding a PNG of at most kMaxPreviewSide pixels a side. Anything else
// (another scheme, a path outside, a ".." escape, a link out of the folder, a directory, a huge
// or broken file) shows the placeholder colour alone, as a missing file does. Read afresh at
// every drawing, without a cache.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.hpp"
#include "platform/widgets/view.hpp"

namespace quillet {

inline constexpr std::uintmax_t kMaxPreviewBytes = 8 * 1024 * 1024;
inline constexpr int kMaxPreviewSide = 4096;

/// The preview `imageURL` names, when it passes the rule above; nullptr otherwise.
std::shared_ptr<const platform::Image> loadTripPreview(const std::optional<std::string>& imageURL,
                                                       const std::filesystem::path& previewsFolder);

platform::widgets::View TripImageView(const std::optional<std::string>& imageURL,
                                      const std::filesystem::path& previewsFolder);

}  // namespace quillet
