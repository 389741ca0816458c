/*
 * Turns the outcome of an open request into one line of output and an exit code, with successes on
 * `out` and failures on `err`.
 */
#include "app/bridge/shared/open_report.hpp"

namespace korvane {

int reportAppOpenResult(const platform::AppOpenResult& result, const std::string& value,
                        std::string_view program, std::ostream& out, std::ostream& err) {
  switch (result.outcome) {
    case platform::AppOpenOutcome::delivered:
      // A dialog replaces the whole line, so `value` is not printed then.
      if (result.dialog) {
        out << *result.dialog << "\n";
      } else {
        out << "delivered " << value << "\n";
      }
      return kOpenExitDelivered;
    case platform::AppOpenOutcome::launched:
      out << "launched " << value << "\n";
      return kOpenExitDelivered;
    case platform::AppOpenOutcome::refused:
      err << program << ": the app refused " << value << ": " << result.detail << "\n";
      return kOpenExitRefused;
    case platform::AppOpenOutcome::notRunning:
    case platform::AppOpenOutcome::unreachable:
      // Both share the ending below the switch. An outcome added without a case would also end
      // there and be reported as no app answering.
      break;
  }
  err << program << ": " << result.detail << "\n";
  return kOpenExitNoApp;
}

}  // namespace korvane
