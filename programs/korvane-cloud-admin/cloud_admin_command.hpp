#pragma once

// korvane-cloud-admin: what a server's administrator runs, once per database, before the app's
// users turn cloud sync on; run it as the server's superuser.
//
//   korvane-cloud-admin [--cloud-database NAME] init         makes the korvane_cloud schema
//                                                             (or upgrades or repairs it,
//                                                             removing what it did not make or
//                                                             give; a step it cannot do is
//                                                             named, the rest is done)
//   korvane-cloud-admin [--cloud-database NAME] grant ROLE... lets each ROLE sync through it
//                                                             (and the roles it is a group of)
//   korvane-cloud-admin [--cloud-database NAME] check        names how it differs from a fresh
//                                                             init's, so whether it is sound
//                                                             (naming superusers as standing
//                                                             risks), and which roles may sync, as
//                                                             PostgreSQL applies memberships
//   --cloud-database NAME  the database, as a libpq connection string (the forms korvane takes;
//                          no password in it); without it libpq's defaults (PGHOST, PGDATABASE,
//                          PGUSER, ~/.pg_service.conf)
// Exit codes: 0 done (check: sound, notes and risks aside), 1 refused (init: a step not done;
// check: problems found, one per line, or no schema), 2 usage, 3 the server could not be reached.

#include <ostream>
#include <string>
#include <vector>

namespace korvane {

inline constexpr int kCloudAdminExitRefused = 1;
inline constexpr int kCloudAdminExitUsage = 2;
inline constexpr int kCloudAdminExitUnreachable = 3;

/// Runs korvane-cloud-admin with `arguments` (without the program name); returns the exit code.
int runCloudAdminCommand(const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err);

}  // namespace korvane
