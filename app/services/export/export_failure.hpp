#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/foundation/result.hpp"

namespace korvane {

/// Why an export produced no file. There is never a file to share after a failure: a document
/// whose points could not be read, or whose file could not be written in full, is not offered.
struct ExportFailure {
  enum class Reason {
    readingPoints,  // the trip's points could not be read from the store
    writingFile,    // the file could not be created, written or moved into place
  };
  Reason reason = Reason::writingFile;
  std::error_code error;  // the system's error for writingFile; empty for readingPoints
  std::string description;
};

}  // namespace korvane
