/*
 * Turns parsed options into an exit status, either by printing the shortcuts list or by taking one
 * HostSession through its stages, whose order the session enforces with a fatal error.
 */
#include "programs/korvane/host_run.hpp"

#include <ostream>

#include "app/bridge/start_ride_intent.hpp"
#include "platform/localization/localization.hpp"
#include "programs/korvane/host_session.hpp"

namespace korvane::host {

namespace {

/// What the system's shortcuts list shows of the app: each shortcut's phrases, localised short
/// title and image.
void printAppShortcuts(std::ostream& out) {
  for (const auto& shortcut : AppShortcuts(nullptr).appShortcuts()) {
    out << "app-shortcut";
    for (const auto& phrase : shortcut.phrases) out << " phrase \"" << phrase << "\"";
    out << " title \"" << platform::localizedString(shortcut.shortTitleKey) << "\" image "
        << shortcut.systemImageName << "\n";
  }
}

}  // namespace

int runHost(const HostOptions& options, std::ostream& out, std::ostream& err) {
  // Handled before a session exists, so the host takes no data folder lock for it.
  if (options.listAppShortcuts) {
    printAppShortcuts(out);
    return kSuccess;
  }
  HostSession session(options, out, err);
  if (!session.prepare()) return session.status();
  // A failure in launch() or listen() only sets the status: run() then skips its loop, and
  // finish() still drains the store.
  session.launch();
  session.listen();
  session.run();
  session.finish();
  // Read last, since finish() can still turn success into kStepFailed or kStoreWriteLost.
  return session.status();
}

}  // namespace korvane::host
