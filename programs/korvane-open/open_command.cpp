#include "programs/korvane-open/open_command.hpp"

#include <charconv>
#include <optional>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/open_report.hpp"
#include "platform/foundation/app_opener.hpp"
#include "platform/foundation/option_table.hpp"

namespace korvane {

namespace {

using platform::options::FlagResult;

/// What the command line asks for: the opener's options and the one request.
struct OpenCommandLine {
  platform::AppOpenerOptions opener;
  std::optional<platform::LocalRequest> request;
  bool help = false;
};

FlagResult takeOpenRequest(OpenCommandLine& line, platform::LocalRequest request) {
  if (line.request) return std::string("one URL, activity or app intent at a time");
  line.request = std::move(request);
  return {};
}

auto openRequestOf(platform::LocalRequest::Kind kind) {
  return [kind](OpenCommandLine& line, const std::string& value) {
    return takeOpenRequest(line, platform::LocalRequest{kind, value});
  };
}

FlagResult parseOpenTimeout(OpenCommandLine& line, const std::string& value) {
  int milliseconds = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), milliseconds);
  if (error != std::errc() || end != value.data() + value.size() || milliseconds <= 0) {
    return std::string("--timeout takes a positive number of milliseconds");
  }
  line.opener.timeout = std::chrono::milliseconds(milliseconds);
  return {};
}

/// korvane-open's flags, one row each, in the order --help lists them; a word is the URL.
const platform::options::OptionTable<OpenCommandLine>& openFlags() {
  using Kind = platform::LocalRequest::Kind;
  static const platform::options::OptionTable<OpenCommandLine> table(
      {
          {.name = "--activity",
           .argument = "TYPE",
           .help = "continue the user activity TYPE instead of opening an URL",
           .parse = openRequestOf(Kind::userActivity)},
          {.name = "--app-intent",
           .argument = "NAME",
           .help = "perform the app intent NAME; prints its dialog",
           .parse = openRequestOf(Kind::appIntent)},
          {.name = "--socket",
           .argument = "PATH",
           .help = "the app's request socket (default: the app's own)",
           .parse = [](OpenCommandLine& line, const std::string& value) -> FlagResult {
             line.opener.socketPath = value;
             return {};
           }},
          {.name = "--launch",
           .argument = "CMD",
           .help = "when no app answers, start CMD with --listen and the request\n"
                   "(default $KORVANE_LAUNCH)",
           .parse = [](OpenCommandLine& line, const std::string& value) -> FlagResult {
             line.opener.launchCommand = value;
             return {};
           }},
          {.name = "--timeout",
           .argument = "MS",
           .help = "how long to wait for the app's answer",
           .parse = parseOpenTimeout},
          {.name = "--help",
           .help = "print this text",
           .parse = platform::options::storeValue(&OpenCommandLine::help, true),
           .alias = "-h"},
      },
      openRequestOf(Kind::openURL));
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
  using Kind = platform::options::OptionError::Kind;
  OpenCommandLine line;
  if (const char* launch = environment("KORVANE_LAUNCH"); launch && *launch) {
    line.opener.launchCommand = launch;
  }
  if (auto parsed = openFlags().parse(arguments, line); !parsed.ok()) {
    const auto& error = parsed.error();
    err << "korvane-open: "
        << (error.kind == Kind::unknownFlag    ? "unknown argument \"" + error.flag + "\""
            : error.kind == Kind::missingValue ? error.flag + " needs a value"
                                               : error.message)
        << "\n"
        << openUsage();
    return kOpenExitUsage;
  }
  if (line.help) {
    out << openUsage();
    return 0;
  }
  const platform::LocalRequest request = line.request.value_or(
      platform::LocalRequest{platform::LocalRequest::Kind::openURL, std::string(kAppOpenURL)});
  const platform::AppOpenResult result = platform::AppOpener(line.opener).open(request);
  return reportAppOpenResult(result, request.value, "korvane-open", out, err);
}

}  // namespace korvane
