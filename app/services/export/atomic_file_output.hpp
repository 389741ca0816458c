#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/services/export/text_output.hpp"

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
  /// Opens the temporary file with permissions `mode` (before the umask). Nothing when it
  /// cannot be created; `error` then tells why.
  static std::unique_ptr<AtomicFileOutput> open(const std::filesystem::path& target,
                                                std::error_code& error, unsigned mode = 0644);
  ~AtomicFileOutput() override;

  /// Writes out the rest and moves the file into place. False (and the target untouched) when
  /// any write failed or the file cannot be moved; `error()` tells why.
  bool commit();

  const std::filesystem::path& target() const { return target_; }
  std::error_code error() const { return error_; }

 protected:
  bool drain(std::string_view block) override;

 private:
  AtomicFileOutput(std::filesystem::path target, std::string temporary, int fd);
  void abandon();

  std::filesystem::path target_;
  std::string temporary_;
  int fd_ = -1;  // open while writing
  std::error_code error_;
  bool committed_ = false;
};

}  // namespace korvane
