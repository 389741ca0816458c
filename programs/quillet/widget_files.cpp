/*
 * Names and writes the two files of a rendered widget. The sidecar's path is derived from the
 * picture's, so code that knows where the picture is can find both.
 */
#include "programs/quillet/widget_files.hpp"

#include "platform/foundation/files.hpp"

namespace quillet {

std::filesystem::path sidecarPath(const std::filesystem::path& picture) {
  std::filesystem::path sidecar = picture;
  // Only the last extension is replaced: a.b.png becomes a.b.links.json.
  sidecar.replace_extension(".links.json");
  return sidecar;
}

std::filesystem::path instancePicturePath(const std::filesystem::path& folder,
                                          const std::string& kind,
                                          platform::widgets::WidgetFamily family) {
  // A kind without a dot is used whole.
  const auto dot = kind.rfind('.');
  const std::string suffix = dot == std::string::npos ? kind : kind.substr(dot + 1);
  return folder / (suffix + "-" + std::string(platform::widgets::name(family)) + ".png");
}

platform::Result<platform::widgets::WidgetRendering, std::string> renderToFiles(
    const platform::widgets::WidgetHost& host,
    const platform::widgets::WidgetConfiguration& configuration,
    const platform::widgets::RenderOptions& options, const std::filesystem::path& picture) {
  auto result = host.render(configuration, options);
  if (!result.ok()) return result;
  const auto* rendering = &result.value();
  std::error_code error;
  // The error is not read: a folder that could not be made shows up as a failed write below.
  if (picture.has_parent_path()) std::filesystem::create_directories(picture.parent_path(), error);
  if (!host.paint(rendering->displayList)->writePNG(picture)) {
    return "cannot write " + picture.string();
  }
  // Written second, so a failure here leaves the new picture in place.
  if (!platform::files::writeAtomically(sidecarPath(picture), rendering->sidecarJSON())) {
    return "cannot write " + sidecarPath(picture).string();
  }
  return result;
}

}  // namespace quillet
