#pragma once

// The flags of a program that hands a request to the app (korvane-open, korvane-assistant): the
// app's socket, a launch command for when no app answers, and how long to wait for its answer.

#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "platform/foundation/app_opener.hpp"
#include "platform/foundation/option_table.hpp"

namespace platform::options {

/// --socket PATH, --launch CMD and --timeout MS, stored into the options' `opener`.
template <typename Options>
std::vector<Flag<Options>> appOpenerFlags(AppOpenerOptions Options::*opener) {
  return {
      {.name = "--socket",
       .argument = "PATH",
       .help = "the app's request socket (default: the app's own)",
       .parse = [opener](Options& options, const std::string& value) -> FlagResult {
         (options.*opener).socketPath = value;
         return {};
       }},
      {.name = "--launch",
       .argument = "CMD",
       .help = "when no app answers, start CMD with --listen and the request\n"
               "(default $KORVANE_LAUNCH)",
       .parse = [opener](Options& options, const std::string& value) -> FlagResult {
         (options.*opener).launchCommand = value;
         return {};
       }},
      {.name = "--timeout",
       .argument = "MS",
       .help = "how long to wait for the app's answer",
       .parse = [opener](Options& options, const std::string& value) -> FlagResult {
         int milliseconds = 0;
         const auto [end, error] =
             std::from_chars(value.data(), value.data() + value.size(), milliseconds);
         if (error != std::errc() || end != value.data() + value.size() || milliseconds <= 0) {
           return std::string("--timeout takes a positive number of milliseconds");
         }
         (options.*opener).timeout = std::chrono::milliseconds(milliseconds);
         return {};
       }},
  };
}

}  // namespace platform::options
