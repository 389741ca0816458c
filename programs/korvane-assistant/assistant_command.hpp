#pragma once

// korvane-assistant: the voice assistant's stand-in, which on the platform lives outside the app.
//
//   korvane-assistant start-workout [--json FILE] [--brevio PATH]
//     asks the intents extension (brevio handle, its own process) to handle a start-workout
//     intent with the contents in FILE; on "continue in the app" hands its user activity to the
//     app (a user-activity request; with a launch command a missing app is started with it)
//   korvane-assistant say "PHRASE"
//     matches the phrase (blanks around it and case ignored) against the activities donated in
//     the data folder, then the app's shortcuts: a donated activity is continued in the app, an
//     app shortcut's intent is performed by the app and its dialog printed
//   common: --data-dir DIR (else KORVANE_DATA_DIR's), --socket PATH, --launch CMD (also
//   KORVANE_LAUNCH), --timeout MS
// korvane-assistant --help prints the usage and exits 0.
// brevio is --brevio, else KORVANE_BREVIO, else "brevio" beside this program or in its build
// folder's brevio/, else on PATH.
// Exit codes: 1 nothing to hand over (another answer from brevio, no shortcut for the phrase,
// brevio failed); 2 usage; else korvane-open's (0 handed to the app, 3 no app answered, 4 the
// app refused).

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::assistant {

inline constexpr int kAssistantExitNothing = 1;
inline constexpr int kAssistantExitUsage = 2;

/// Whether a spoken phrase names a shortcut's phrase: equal once blanks around both are dropped
/// and case is folded.
bool phraseMatches(const std::string& spoken, const std::string& phrase);

/// Runs korvane-assistant with `arguments` (without the program name); `environment` looks up
/// KORVANE_LAUNCH, KORVANE_BREVIO and the data folder's variables; `self` is this program's
/// path (for finding brevio beside it).
int runAssistantCommand(const std::vector<std::string>& arguments,
                        const std::function<const char*(const char*)>& environment,
                        const std::string& self, std::ostream& out, std::ostream& err);

}  // namespace korvane::assistant
