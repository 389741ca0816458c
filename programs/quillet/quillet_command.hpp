#pragma once

// quillet: Quillet's widgets as the system's widget host shows them, from the app group's suite
// of a data folder (--data-dir, else KORVANE_DATA_DIR, else the default, as the app).
//
//   quillet list     each widget's kind, families, name, description and margins
//   quillet render   one widget into X.png and its sidecar X.links.json
//   quillet serve    placed widgets rendered into a folder, again on each reload of their kind
//                    and when an `after` policy's date comes; SIGINT or SIGTERM ends it
//   quillet tap      a tap on a placed widget, resolved against its last sidecar and handed to
//                    the app like korvane-open does
// Exit codes: 0 done, 1 nothing rendered (no timeline, a file not written, no rendering to tap),
// 2 usage (also a family the widget does not offer, without --any-family), and for tap those of
// korvane-open: 3 no app answered, 4 the app refused.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quillet {

inline constexpr int kQuilletExitDone = 0;
inline constexpr int kQuilletExitFailed = 1;
inline constexpr int kQuilletExitUsage = 2;
inline constexpr int kQuilletExitNoApp = 3;
inline constexpr int kQuilletExitRefused = 4;

/// Runs quillet with `arguments` (without the program name); `environment` looks up
/// KORVANE_DATA_DIR, KORVANE_SYSTEM_VERSION and KORVANE_LAUNCH. `serve` runs the main loop
/// until `stop` is asked (the program's signal handling) and returns then.
int runQuilletCommand(const std::vector<std::string>& arguments,
                      const std::function<const char*(const char*)>& environment, std::ostream& out,
                      std::ostream& err);

}  // namespace quillet
