/*
 * Loads a trip's preview through a chain of checks and draws it over a flat colour. The first
 * failed check returns null, and the cheaper ones come first: the file size is tested before
 * reading and the PNG header before decoding. The view only asks whether an image came back.
 */
#include "extensions/quillet/trip_image_view.hpp"

#include <system_error>
#include <vector>

#include "extensions/quillet/widget_link.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/url_text.hpp"
#include "platform/widgets/image.hpp"
#include "platform/widgets/stacks.hpp"

namespace quillet {

using namespace platform::widgets;

namespace {

/// Whether `path` is `folder` itself or lies below it (both already canonical).
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Whole path components are compared, not characters: for the folder /a/b, the path /a/b/c.png
  // passes while /a/bc.png fails at "bc".
  auto folderPart = folder.begin();
  auto pathPart = path.begin();
  for (; folderPart != folder.end(); ++folderPart, ++pathPart) {
    if (pathPart == path.end() || *pathPart != *folderPart) return false;
  }
  // A component must be left after the folder's own, so the folder itself gives false.
  return pathPart != path.end();
}

/// The PNG header's width and height, read before decoding (the IHDR chunk comes first).
bool hasAcceptableSize(const std::string& bytes) {
  // The signature takes 8 bytes, the chunk's length and type 4 each, then width and height 4 each:
  // 24 in all, with the width at offset 16 and the height at 20.
  constexpr std::size_t kIhdrEnd = 24;
  if (bytes.size() < kIhdrEnd || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  auto bigEndian = [&bytes](std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // The cast stops bytes from 0x80 up being sign-extended where char is signed. The bytes 00
      // 00 04 00 give 1024.
      value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
  };
  const std::uint32_t width = bigEndian(16);
  const std::uint32_t height = bigEndian(20);
  return width > 0 && height > 0 && width <= kMaxPreviewSide && height <= kMaxPreviewSide;
}

}  // namespace

std::shared_ptr<const platform::Image> loadTripPreview(
    const std::optional<std::string>& imageURL, const std::filesystem::path& previewsFolder) {
  if (!imageURL) return nullptr;
  const std::optional<std::filesystem::path> path = platform::pathFromFileURL(*imageURL);
  if (!path) return nullptr;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(previewsFolder, error);
  if (error) return nullptr;
  // Both paths are resolved before they are compared, so links and ".." are gone by then; a
  // missing file already fails here.
  const std::filesystem::path resolved = std::filesystem::canonical(*path, error);
  if (error || !liesInside(resolved, folder)) return nullptr;
  if (!std::filesystem::is_regular_file(resolved, error) || error) return nullptr;
  const std::uintmax_t size = std::filesystem::file_size(resolved, error);
  if (error || size > kMaxPreviewBytes) return nullptr;
  const std::optional<std::string> bytes = platform::files::read(resolved, kMaxPreviewBytes);
  // The length is tested again because the file may have changed since its size was asked.
  if (!bytes || bytes->size() > kMaxPreviewBytes || !hasAcceptableSize(*bytes)) return nullptr;
  return platform::Image::decodePNG(*bytes);
}

View TripImageView(const std::optional<std::string>& imageURL,
                   const std::filesystem::path& previewsFolder) {
  std::vector<View> layers{QuilletColor::imagePlaceholder()};
  if (auto preview = loadTripPreview(imageURL, previewsFolder)) {
    layers.push_back(Image(std::move(preview), "trip preview").resizable());
  }
  return ZStack(Alignment::center(), std::move(layers));
}

}  // namespace quillet
