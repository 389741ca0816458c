#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/services/export/text_output.hpp"
#include "platform/foundation/result.hpp"

namespace korvane {

/// Streams a file into place atomically: the text goes to a new temporary file beside the
/// target, and only commit() (fsync, rename over the target, fsync of the folder) makes it
/// visible under the target's name. A reader, or a crash, sees the old file or the whole new
/// one, never a part.
///
/// States: open (appends go to the temporary file) -> committed (commit() succeeded; the target
/// holds the text) or abandoned (a failed write or commit, or destruction before commit():
/// the temporary file is removed and the target is untouched).
class AtomicFileOutput final : public TextOutput {
 public:
  /// Opens the temporary file with permissions `mode` (before the umask); the system's error
  /// when it cannot be created.
  static platform::Result<std::unique_ptr<AtomicFileOutput>, std::error_code> open(
      const std::filesystem::path& target, unsigned mode = 0644);
  ~AtomicFileOutput() override;

  /// Writes out the rest and moves the file into place. The system's error (and the target
  /// untouched) when any write failed or the file cannot be moved.
  platform::Result<void, std::error_code> commit();

  const std::filesystem::path& target() const { return target_; }

 protected:
  bool drain(std::string_view block) override;

 private:
  AtomicFileOutput(std::filesystem::path target, std::string temporary, int fd);
  void abandon();

  std::filesystem::path target_;
  std::string temporary_;
  int fd_ = -1;            // open while writing
  std::error_code error_;  // the first failed write's
  bool committed_ = false;
};

}  // namespace korvane
