// The korvane host: plays the phone platform's part for the main app (see korvane --help).

#include <iostream>
#include <string>
#include <vector>

#include "programs/korvane/host_options.hpp"
#include "programs/korvane/host_run.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = korvane::host::parseHostOptions(arguments);
  if (!parsed.ok()) {
    std::cerr << parsed.error().message << "\n";
    return korvane::host::kBadFlag;
  }
  const auto& options = parsed.value();
  if (options.help) {
    std::cout << korvane::host::usageText();
    return korvane::host::kSuccess;
  }
  return korvane::host::runHost(options, std::cout, std::cerr);
}
