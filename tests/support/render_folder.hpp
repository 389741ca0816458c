#pragma once

// RenderFolder: where a test writes the pictures it renders. Tests never write into the folder
// they run in; set KORVANE_RENDER_DIR to keep the pictures and look at them.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/files.hpp"

namespace korvane::testing_support {

/// KORVANE_RENDER_DIR when set, else a scratch folder removed with this object.
class RenderFolder {
 public:
  explicit RenderFolder(const std::string& scratchName = "render") : scratch_(scratchName) {
    const char* keep = std::getenv("KORVANE_RENDER_DIR");
    path_ = keep != nullptr ? std::filesystem::path(keep) : scratch_.path();
    std::filesystem::create_directories(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  platform::files::ScratchDirectory scratch_;
  std::filesystem::path path_;
};

}  // namespace korvane::testing_support
