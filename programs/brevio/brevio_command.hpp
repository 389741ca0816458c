#pragma once

// brevio: the intents extension run as the system runs it, one request per process.
//
//   brevio handle --intent TYPE [--json FILE]
//     builds the extension's principal, asks it for the handler of an intent of TYPE with the
//     contents in FILE (a JSON object; none: empty) and prints the handler's answer as one JSON
//     line, {"code":2,"userActivity":{"activityType":"INStartWorkoutIntent"}}.
// brevio --help prints the usage and exits 0.
// Exit codes: 0 answered, 1 no handler for the intent ({"handler":null} printed), 2 usage (also a
// contents file that cannot be read or is not a JSON object).

#include <ostream>
#include <string>
#include <vector>

namespace korvane {

inline constexpr int kBrevioExitAnswered = 0;
inline constexpr int kBrevioExitNoHandler = 1;
inline constexpr int kBrevioExitUsage = 2;

/// Runs brevio with `arguments` (without the program name). Returns the exit code.
int runBrevioCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);

}  // namespace korvane
