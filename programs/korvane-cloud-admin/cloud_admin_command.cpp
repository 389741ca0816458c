#include "programs/korvane-cloud-admin/cloud_admin_command.hpp"

#include <optional>

#include "platform/cloud/cloud_provisioning.hpp"
#include "platform/cloud/cloud_schema.hpp"

namespace korvane {
namespace {

namespace schema = platform::cloud_schema;

constexpr const char* kCloudAdminUsage =
    "usage: korvane-cloud-admin [--cloud-database NAME] init | grant ROLE... | check\n";

int reportAdminError(const platform::CloudError& error, std::ostream& err) {
  err << "korvane-cloud-admin: " << error.localizedDescription << "\n";
  return error.code == platform::CloudError::networkUnavailable ? kCloudAdminExitUnreachable
                                                                : kCloudAdminExitRefused;
}

int checkSchema(platform::pg::PgConnection& connection, const std::string& where, std::ostream& out,
                std::ostream& err) {
  auto report = schema::inspect(connection);
  if (!report) return reportAdminError(report.error(), err);
  for (const auto& problem : report->problems) out << "problem: " << problem << "\n";
  std::string members;
  for (const auto& member : report->members) members += (members.empty() ? "" : ", ") + member;
  out << "roles that may sync: " << (members.empty() ? "none" : members) << "\n";
  if (!report->problems.empty()) {
    out << "The korvane_cloud schema in " << where
        << " does not keep every role's rows to itself; \"korvane-cloud-admin init\" repairs "
           "what it can\n";
    return kCloudAdminExitRefused;
  }
  out << "The korvane_cloud schema in " << where << " is version " << *report->version
      << " and sound\n";
  return 0;
}

}  // namespace

int runCloudAdminCommand(const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "korvane-cloud-admin: " << problem << "\n" << kCloudAdminUsage;
    return kCloudAdminExitUsage;
  };
  std::string database;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--cloud-database") {
      if (i + 1 >= arguments.size()) return usage(argument + " needs a value");
      database = arguments[++i];
    } else if (argument == "--help") {
      out << kCloudAdminUsage;
      return 0;
    } else if (argument.starts_with("-")) {
      return usage("unknown argument \"" + argument + "\"");
    } else {
      words.push_back(argument);
    }
  }
  if (words.empty()) return usage("say init, grant ROLE or check");
  const std::string& command = words.front();
  const std::vector<std::string> roles(words.begin() + 1, words.end());
  if (command != "init" && command != "grant" && command != "check") {
    return usage("unknown command \"" + command + "\"");
  }
  if ((command == "grant") == roles.empty()) {
    return usage(command == "grant" ? "grant needs a ROLE" : command + " takes no ROLE");
  }

  auto target = platform::pg::ConnectionString::parse(database);
  if (!target) return usage(target.error().localizedDescription);
  auto connected = platform::pg::PgConnection::connect(target.value());
  if (!connected) return reportAdminError(connected.error(), err);
  auto& connection = *connected.value();
  const std::string& where = target->describe();

  if (command == "check") return checkSchema(connection, where, out, err);
  if (command == "init") {
    if (auto error = schema::provision(connection)) return reportAdminError(*error, err);
    out << "The korvane_cloud schema in " << where << " is version " << schema::kVersion
        << ", owned by " << schema::kOwnerRole << "; let a role sync with "
        << "\"korvane-cloud-admin grant ROLE\"\n";
    return 0;
  }
  for (const auto& role : roles) {
    if (auto error = schema::grantUse(connection, role)) return reportAdminError(*error, err);
    out << role << " may sync through the korvane_cloud schema (as a member of "
        << schema::kUserRole << ")\n";
  }
  return 0;
}

}  // namespace korvane
