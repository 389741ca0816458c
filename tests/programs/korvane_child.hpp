#pragma once

// The korvane host as a child process, for the host's end-to-end tests (stderr to a file).

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace korvane::testing_support {

class Child : public ChildProcess {
 public:
  /// `environment` holds NAME=value entries that replace (or add to) the test's own.
  Child(const std::vector<std::string>& arguments, const std::filesystem::path& errFile,
        const std::vector<std::string>& environment = {})
      : ChildProcess(KORVANE_BINARY, arguments, {errFile, environment}) {}
};

}  // namespace korvane::testing_support
