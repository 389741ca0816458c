/*
 * Hands the share sheet one image and its title: the placeholder and the item for each activity
 * are the same stored image, and the preview header pairs that image with the name.
 */
#include "app/modules/export/image_activity_item_source.hpp"

namespace korvane {

ImageActivityItemSource::ImageActivityItemSource(std::shared_ptr<const platform::Image> image,
                                                 std::string name)
    : image_(std::move(image)), name_(std::move(name)) {}

platform::ActivityValue ImageActivityItemSource::placeholderItem() const {
  return image_;
}

std::optional<platform::ActivityValue> ImageActivityItemSource::item(
    const std::optional<std::string>&) const {
  return image_;
}

std::optional<platform::LinkMetadata> ImageActivityItemSource::linkMetadata() const {
  return platform::LinkMetadata{name_, image_};
}

}  // namespace korvane
