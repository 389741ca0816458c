#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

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

/// Success with the path of the written file, or the failure.
template <typename Success>
class ExportOutcome {
 public:
  ExportOutcome(Success success) : value_(std::move(success)) {}  // NOLINT: implicit by design
  ExportOutcome(ExportFailure failure) : value_(std::move(failure)) {}  // NOLINT

  bool succeeded() const { return value_.index() == 0; }
  const Success& value() const { return std::get<0>(value_); }
  const ExportFailure& failure() const { return std::get<1>(value_); }

 private:
  std::variant<Success, ExportFailure> value_;
};

}  // namespace korvane
