#include "programs/korvane-open/open_command.hpp"

#include <charconv>
#include <optional>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/open_report.hpp"
#include "platform/foundation/app_opener.hpp"

namespace korvane {

namespace {

constexpr const char* kOpenUsage =
    "usage: korvane-open [--socket PATH] [--launch CMD] [--timeout MS]\n"
    "                    [URL | --activity TYPE | --app-intent NAME]\n";

std::optional<int> parseMilliseconds(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

int runOpenCommand(const std::vector<std::string>& arguments,
                   const std::function<const char*(const char*)>& environment, std::ostream& out,
                   std::ostream& err) {
  using Kind = platform::LocalRequest::Kind;
  platform::AppOpenerOptions options;
  if (const char* launch = environment("KORVANE_LAUNCH"); launch && *launch) {
    options.launchCommand = launch;
  }
  std::optional<platform::LocalRequest> request;
  auto usage = [&](const std::string& problem) {
    err << "korvane-open: " << problem << "\n" << kOpenUsage;
    return kOpenExitUsage;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool takesValue = argument == "--socket" || argument == "--launch" ||
                            argument == "--timeout" || argument == "--activity" ||
                            argument == "--app-intent";
    if (takesValue && i + 1 >= arguments.size()) return usage(argument + " needs a value");
    std::optional<platform::LocalRequest> named;
    if (argument == "--socket") {
      options.socketPath = arguments[++i];
    } else if (argument == "--launch") {
      options.launchCommand = arguments[++i];
    } else if (argument == "--timeout") {
      const std::optional<int> milliseconds = parseMilliseconds(arguments[++i]);
      if (!milliseconds) return usage("--timeout takes a positive number of milliseconds");
      options.timeout = std::chrono::milliseconds(*milliseconds);
    } else if (argument == "--activity") {
      named = platform::LocalRequest{Kind::userActivity, arguments[++i]};
    } else if (argument == "--app-intent") {
      named = platform::LocalRequest{Kind::appIntent, arguments[++i]};
    } else if (!argument.empty() && !argument.starts_with("-")) {
      named = platform::LocalRequest{Kind::openURL, argument};
    } else {
      return usage("unknown argument \"" + argument + "\"");
    }
    if (named) {
      if (request) return usage("one URL, activity or app intent at a time");
      request = std::move(named);
    }
  }
  if (!request) request = platform::LocalRequest{Kind::openURL, std::string(kAppOpenURL)};

  const platform::AppOpenResult result = platform::AppOpener(options).open(*request);
  return reportAppOpenResult(result, request->value, "korvane-open", out, err);
}

}  // namespace korvane
