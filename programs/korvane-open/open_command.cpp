/*
 * Builds one request for the app from the command line, has AppOpener deliver it and turns the
 * result into output and an exit code. The two request flags and a bare word all pass through
 * takeOpenRequest, which keeps a single request per run. The options for the opener gather in the
 * same OpenCommandLine, first from the environment and then from the flags. With no request given,
 * runOpenCommand falls back to kAppOpenURL.
 */
#include "programs/korvane-open/open_command.hpp"

#include <optional>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/open_report.hpp"
#include "platform/foundation/app_opener.hpp"
#include "platform/foundation/app_opener_flags.hpp"

namespace korvane {

namespace {

using platform::options::FlagResult;

/// What the command line asks for: the opener's options and the one request.
struct OpenCommandLine {
  platform::AppOpenerOptions opener;
  // Empty until a flag or a word fills it; still empty after parsing means the default URL.
  std::optional<platform::LocalRequest> request;
  bool help = false;
};

// Refuses a second request of whatever kind, so a URL together with --activity is an error and the
// later one does not silently win.
FlagResult takeOpenRequest(OpenCommandLine& line, platform::LocalRequest request) {
  if (line.request) return std::string("one URL, activity or app intent at a time");
  line.request = std::move(request);
  return {};
}

// The returned function runs during parsing, long after this call has ended, so `kind` is captured
// by value.
auto openRequestOf(platform::LocalRequest::Kind kind) {
  return [kind](OpenCommandLine& line, const std::string& value) {
    return takeOpenRequest(line, platform::LocalRequest{kind, value});
  };
}

/// korvane-open's flags, one row each, in the order --help lists them; a word is the URL.
const platform::options::OptionTable<OpenCommandLine>& openFlags() {
  using Kind = platform::LocalRequest::Kind;
  // A lambda run once builds the table, because the opener's shared flags have to be spliced in
  // between this program's own rows.
  static const platform::options::OptionTable<OpenCommandLine> table = [] {
    std::vector<platform::options::Flag<OpenCommandLine>> rows = {
        {.name = "--activity",
         .argument = "TYPE",
         .help = "continue the user activity TYPE instead of opening an URL",
         .parse = openRequestOf(Kind::userActivity)},
        {.name = "--app-intent",
         .argument = "NAME",
         .help = "perform the app intent NAME; prints its dialog",
         .parse = openRequestOf(Kind::appIntent)},
    };
    for (auto& row : platform::options::appOpenerFlags(&OpenCommandLine::opener)) {
      rows.push_back(std::move(row));
    }
    rows.push_back({.name = "--help",
                    .help = "print this text",
                    .parse = platform::options::storeValue(&OpenCommandLine::help, true),
                    .alias = "-h"});
    return platform::options::OptionTable<OpenCommandLine>(std::move(rows),
                                                           openRequestOf(Kind::openURL));
  }();
  return table;
}

std::string openUsage() {
  return "usage: korvane-open [flags] [URL | --activity TYPE | --app-intent NAME]\n"
         "Without a request it opens \"" +
         std::string(kAppOpenURL) + "\", which brings the app forward.\n" + openFlags().help(22);
}

}  // namespace

int runOpenCommand(const std::vector<std::string>& arguments,
                   const std::function<const char*(const char*)>& environment, std::ostream& out,
                   std::ostream& err) {
  OpenCommandLine line;
  // Set before parsing, so that whatever the flags store comes after it. An unset or empty
  // variable leaves the option as it was.
  if (const char* launch = environment("KORVANE_LAUNCH"); launch && *launch) {
    line.opener.launchCommand = launch;
  }
  if (auto parsed = openFlags().parse(arguments, line); !parsed.ok()) {
    err << "korvane-open: " << platform::options::describeOptionError(parsed.error()) << "\n"
        << openUsage();
    return kOpenExitUsage;
  }
  if (line.help) {
    out << openUsage();
    return 0;
  }
  // Kept in a variable because its value is needed twice: for the opening and for the report on
  // it.
  const platform::LocalRequest request = line.request.value_or(
      platform::LocalRequest{platform::LocalRequest::Kind::openURL, std::string(kAppOpenURL)});
  const platform::AppOpenResult result = platform::AppOpener(line.opener).open(request);
  return reportAppOpenResult(result, request.value, "korvane-open", out, err);
}

}  // namespace korvane
