#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.hpp"
#include "platform/ui/activity_view_controller.hpp"

namespace korvane {

/// An image for the share sheet, the same for every activity (saving to the photo library
/// included), which also gives the sheet's preview header: the image titled `name`. Immutable.
class ImageActivityItemSource final : public platform::ActivityItemSource {
 public:
  ImageActivityItemSource(std::shared_ptr<const platform::Image> image, std::string name);

  platform::ActivityValue placeholderItem() const override;
  std::optional<platform::ActivityValue> item(
      const std::optional<std::string>& activityType) const override;
  /// A new header each time: the title `name` and the image.
  std::optional<platform::LinkMetadata> linkMetadata() const override;

  const std::shared_ptr<const platform::Image>& image() const { return image_; }
  const std::string& name() const { return name_; }

 private:
  std::shared_ptr<const platform::Image> image_;
  std::string name_;
};

}  // namespace korvane
