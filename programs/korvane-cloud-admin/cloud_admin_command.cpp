/*
 * Turns a command line into one operation on the cloud schema of a PostgreSQL database and its
 * outcome into text and an exit code. runCloudAdminCommand parses the flags and checks the words
 * before it connects, so a usage mistake never reaches the server. One connection then goes to
 * checkSchema, initSchema or grantRoles, which leave the database work to the cloud_schema
 * functions and print what these return. Results go to `out` and errors to `err`, and
 * exitStatusFor decides whether a CloudError counts as refused or unreachable.
 */
#include "programs/korvane-cloud-admin/cloud_admin_command.hpp"

#include <algorithm>
#include <optional>

#include "platform/cloud/cloud_provisioning.hpp"
#include "platform/cloud/cloud_rights.hpp"
#include "platform/cloud/cloud_schema.hpp"
#include "platform/foundation/option_table.hpp"

namespace korvane {
namespace {

namespace schema = platform::cloud_schema;

/// The command line: the flags and the words (the command and its roles) in order.
struct CloudAdminCommandLine {
  // Stays empty when --cloud-database is not given, and is parsed as a connection string all the
  // same.
  std::string database;
  std::vector<std::string> words;
  bool help = false;
};

/// korvane-cloud-admin's flags, one row each; every other word is the command or a role.
const platform::options::OptionTable<CloudAdminCommandLine>& cloudAdminFlags() {
  // Built on the first call and shared after that, so parsing and the usage text work from the
  // same rows.
  static const platform::options::OptionTable<CloudAdminCommandLine> table(
      {
          {.name = "--cloud-database",
           .argument = "NAME",
           .help = "the database, as a libpq connection string (the forms korvane\n"
                   "takes; no password in it); without it libpq's defaults (PGHOST,\n"
                   "PGDATABASE, PGUSER, ~/.pg_service.conf)",
           .parse = platform::options::storeInto(&CloudAdminCommandLine::database)},
          {.name = "--help",
           .help = "print this text",
           .parse = platform::options::storeValue(&CloudAdminCommandLine::help, true),
           .alias = "-h"},
      },
      [](CloudAdminCommandLine& line, const std::string& word) -> platform::options::FlagResult {
        // Any word is accepted here, and the empty result reports no error; runCloudAdminCommand
        // judges the words once all of them are known.
        line.words.push_back(word);
        return {};
      });
  return table;
}

std::string cloudAdminUsage() {
  // The descriptions of the commands start at column 25, the same number that is passed to help()
  // for the flags; change both together.
  return "usage: korvane-cloud-admin [--cloud-database NAME] init | grant ROLE... | check\n"
         "  init                   makes the korvane_cloud schema, or upgrades or repairs\n"
         "                         it to what a fresh init makes: it removes everything in\n"
         "                         and around it, every right on it and every policy it did\n"
         "                         not make, gives its objects back their attributes, and\n"
         "                         takes back every way a role reaches the rows past the\n"
         "                         members' policy; a step it cannot do (a lock held for\n"
         "                         seconds) is named, and the others are done\n"
         "  grant ROLE...          lets each ROLE sync (and the roles it is a group of)\n"
         "  check                  names each way the database differs from what a fresh\n"
         "                         init makes (each role, object, attribute and policy\n"
         "                         that reaches past the members' policy), each superuser\n"
         "                         as a standing risk, and which roles may sync\n" +
         cloudAdminFlags().help(25);
}

// Only networkUnavailable gives 3. Every other error, whether from connecting or from a later
// step, gives 1.
int exitStatusFor(const platform::CloudError& error) {
  return error.code == platform::CloudError::networkUnavailable ? kCloudAdminExitUnreachable
                                                                : kCloudAdminExitRefused;
}

int reportAdminError(const platform::CloudError& error, std::ostream& err) {
  err << "korvane-cloud-admin: " << error.localizedDescription << "\n";
  return exitStatusFor(error);
}

int initSchema(platform::pg::PgConnection& connection, const std::string& where, std::ostream& out,
               std::ostream& err) {
  // provision returns the steps that failed, each with its own error, so an empty list means that
  // all went well.
  const auto failed = schema::provision(connection);
  if (failed.empty()) {
    out << "The korvane_cloud schema in " << where << " is version " << schema::kVersion
        << ", owned by " << schema::kOwnerRole << "; let a role sync with "
        << "\"korvane-cloud-admin grant ROLE\"\n";
    return 0;
  }
  // Starts at 1, because any failed step makes the run a failure. The max below relies on
  // unreachable (3) being greater than refused (1): steps that give 1, 3 and 1 end in 3.
  int status = kCloudAdminExitRefused;
  for (const auto& step : failed) {
    err << "korvane-cloud-admin: init could not finish " << step.what << ": "
        << step.error.localizedDescription << "\n";
    status = std::max(status, exitStatusFor(step.error));
  }
  err << "korvane-cloud-admin: init did every other step; run it again once that is put right "
         "(\"korvane-cloud-admin check\" names what is still wrong)\n";
  return status;
}

// Prints the inspection from worst to mildest: problems, then risks, then notes, then the roles
// that may sync. Only a missing version or a problem makes the exit code 1; risks change the
// closing sentence but still return 0.
int checkSchema(platform::pg::PgConnection& connection, const std::string& where, std::ostream& out,
                std::ostream& err) {
  auto report = schema::inspect(connection);
  if (!report) return reportAdminError(report.error(), err);
  for (const auto& problem : report->problems) out << "problem: " << problem << "\n";
  // No version means there is no schema to describe, so the report stops here. Problems are
  // already printed by then, since they can exist without one.
  if (!report->version) {
    out << "The database " << where << " is not set up for cloud sync; run \"korvane-cloud-admin "
        << "init\" as the server's superuser\n";
    return kCloudAdminExitRefused;
  }
  for (const auto& risk : report->risks) out << "risk: " << risk << "\n";
  for (const auto& note : report->notes) out << "note: " << note << "\n";
  std::string members;
  // The separator goes in front of every name but the first, so "a" and "b" become "a, b" and a
  // single name has no comma.
  for (const auto& member : report->members) members += (members.empty() ? "" : ", ") + member;
  out << "roles that may sync: " << (members.empty() ? "none" : members) << "\n";
  if (!report->problems.empty()) {
    out << "The korvane_cloud schema in " << where
        << " does not keep every role's rows to itself; \"korvane-cloud-admin init\" repairs "
           "what it can\n";
    return kCloudAdminExitRefused;
  }
  out << "The korvane_cloud schema in " << where << " is version " << *report->version
      << (report->risks.empty() ? " and sound\n"
                                : " and sound but for the risks named above, which only the "
                                  "server's administrator can take away\n");
  return 0;
}

// Grants in the order given and stops at the first role that fails. Roles before it have already
// been granted and reported, and nothing here takes them back; roles after it are not tried.
int grantRoles(platform::pg::PgConnection& connection, const std::vector<std::string>& roles,
               std::ostream& out, std::ostream& err) {
  for (const auto& role : roles) {
    auto granted = schema::grantUse(connection, role);
    if (!granted) return reportAdminError(granted.error(), err);
    if (granted->canLogIn) {
      out << role << " may sync through the korvane_cloud schema (as a member of "
          << schema::kUserRole << ")\n";
    } else {
      out << role << " is a member of " << schema::kUserRole << "; it cannot log in itself\n";
    }
    // When the role is a group, this names the roles that gain sync through it, which the
    // administrator may not have had in mind when naming the group.
    if (!granted->members.empty()) {
      std::string members;
      for (const auto& member : granted->members) {
        members += (members.empty() ? "" : ", ") + member;
      }
      out << "roles that may sync through " << role << ": " << members << "\n";
    }
  }
  return 0;
}

}  // namespace

int runCloudAdminCommand(const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "korvane-cloud-admin: " << problem << "\n" << cloudAdminUsage();
    return kCloudAdminExitUsage;
  };
  CloudAdminCommandLine line;
  // Checked before --help, so a line that asks for help but also fails to parse gets the error and
  // exit code 2.
  if (auto parsed = cloudAdminFlags().parse(arguments, line); !parsed.ok()) {
    return usage(platform::options::describeOptionError(parsed.error()));
  }
  if (line.help) {
    out << cloudAdminUsage();
    return 0;
  }
  const std::string& database = line.database;
  const std::vector<std::string>& words = line.words;
  if (words.empty()) return usage("say init, grant ROLE or check");
  const std::string& command = words.front();
  // Needs the check for empty `words` above: front() and begin() + 1 are valid only when there is
  // a first word.
  const std::vector<std::string> roles(words.begin() + 1, words.end());
  if (command != "init" && command != "grant" && command != "check") {
    return usage("unknown command \"" + command + "\"");
  }
  // Equal sides are the two wrong cases: "grant" without roles is true == true, and "init x" is
  // false == false. "grant x" (true, false) and a bare "check" (false, true) pass.
  if ((command == "grant") == roles.empty()) {
    return usage(command == "grant" ? "grant needs a ROLE" : command + " takes no ROLE");
  }

  // A string that does not parse is a usage error (2), while a connection that fails gives 1 or 3
  // through reportAdminError.
  auto target = platform::pg::ConnectionString::parse(database);
  if (!target) return usage(target.error().localizedDescription);
  auto connected = platform::pg::PgConnection::connect(target.value());
  if (!connected) return reportAdminError(connected.error(), err);
  // `connected` owns the connection, so it has to stay in scope for as long as this reference is
  // used.
  auto& connection = *connected.value();
  const std::string& where = target->describe();

  if (command == "check") return checkSchema(connection, where, out, err);
  if (command == "init") return initSchema(connection, where, out, err);
  // Only "grant" is left here, with at least one role, because the checks above turned everything
  // else away.
  return grantRoles(connection, roles, out, err);
}

}  // namespace korvane
