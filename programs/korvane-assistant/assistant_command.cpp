#include "programs/korvane-assistant/assistant_command.hpp"

#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include <charconv>
#include <filesystem>
#include <optional>

#include "app/bridge/shared/open_report.hpp"
#include "app/bridge/start_ride_intent.hpp"
#include "platform/foundation/app_opener.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/user_activity.hpp"
#include "platform/intents/intent.hpp"
#include "platform/intents/start_workout_intent.hpp"
#include "programs/korvane-assistant/extension_process.hpp"

namespace korvane::assistant {

namespace {

constexpr const char* kAssistantUsage =
    "usage: korvane-assistant start-workout [--json FILE] [--brevio PATH]\n"
    "       korvane-assistant say \"PHRASE\"\n"
    "  common: [--data-dir DIR] [--socket PATH] [--launch CMD] [--timeout MS]\n";

struct AssistantOptions {
  std::string command;
  std::optional<std::string> phrase;
  std::optional<std::string> json;
  std::optional<std::string> brevio;
  std::optional<std::filesystem::path> dataDirectory;
  platform::AppOpenerOptions opener;
};

std::string trimmedBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<int> parseAssistantMilliseconds(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

/// brevio's path, as the header says.
std::string brevioPath(const AssistantOptions& options,
                       const std::function<const char*(const char*)>& environment,
                       const std::string& self) {
  if (options.brevio) return *options.brevio;
  if (const char* named = environment("KORVANE_BREVIO"); named && *named) return named;
  const std::filesystem::path folder = std::filesystem::path(self).parent_path();
  if (!self.empty() && self.find('/') != std::string::npos) {
    for (const auto& candidate : {folder / "brevio", folder / ".." / "brevio" / "brevio"}) {
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
  }
  return "brevio";
}

/// Hands `request` to the app and reports how it went, as korvane-open does.
int handToApp(const AssistantOptions& options, const platform::LocalRequest& request,
              std::ostream& out, std::ostream& err) {
  return reportAppOpenResult(platform::AppOpener(options.opener).open(request), request.value,
                             "korvane-assistant", out, err);
}

int startWorkout(const AssistantOptions& options,
                 const std::function<const char*(const char*)>& environment,
                 const std::string& self, std::ostream& out, std::ostream& err) {
  std::vector<std::string> arguments = {
      "handle", "--intent", std::string(platform::intents::kStartWorkoutIntentTypeName)};
  if (options.json) {
    arguments.push_back("--json");
    arguments.push_back(*options.json);
  }
  const std::string brevio = brevioPath(options, environment, self);
  const ExtensionRun run = runExtension(brevio, arguments);
  if (!run.problem.empty() || run.exitCode != 0) {
    err << "korvane-assistant: brevio gave no answer"
        << (run.problem.empty() ? "" : ": " + run.problem);
    if (run.exitCode) err << " (exit " << *run.exitCode << ")";
    err << "\n";
    if (!run.output.empty()) out << "brevio answered " << trimmedBlanks(run.output) << "\n";
    return kAssistantExitNothing;
  }
  platform::intents::StartWorkoutIntentResponse response;
  try {
    response =
        platform::intents::StartWorkoutIntentResponse::fromJsonText(trimmedBlanks(run.output));
  } catch (const platform::json::DecodeError& error) {
    err << "korvane-assistant: brevio's answer does not decode: " << error.what() << "\n";
    return kAssistantExitNothing;
  }
  using Code = platform::intents::StartWorkoutIntentResponseCode;
  if (response.code != Code::continueInApp || !response.userActivity ||
      response.userActivity->activityType.empty()) {
    out << "brevio answered " << platform::intents::codeName(response.code) << "\n";
    return kAssistantExitNothing;
  }
  return handToApp(
      options, {platform::LocalRequest::Kind::userActivity, response.userActivity->activityType},
      out, err);
}

int say(const AssistantOptions& options, const std::function<const char*(const char*)>& environment,
        std::ostream& out, std::ostream& err) {
  const std::string& phrase = *options.phrase;
  const platform::Sandbox sandbox(options.dataDirectory
                                      ? *options.dataDirectory
                                      : platform::Sandbox::dataDirectoryFrom(environment));
  const platform::ActivityDonations donations(platform::ActivityDonations::fileIn(sandbox),
                                              std::make_shared<platform::SystemClock>());
  for (const auto& donation :
       donations.read().value_or(std::vector<platform::ActivityDonation>{})) {
    if (phraseMatches(phrase, donation.activity.suggestedInvocationPhrase)) {
      out << "donated activity " << donation.activity.activityType << "\n";
      return handToApp(options,
                       {platform::LocalRequest::Kind::userActivity, donation.activity.activityType},
                       out, err);
    }
  }
  for (const auto& shortcut : AppShortcuts(nullptr).appShortcuts()) {
    for (const auto& shortcutPhrase : shortcut.phrases) {
      if (!phraseMatches(phrase, shortcutPhrase)) continue;
      out << "app shortcut " << shortcut.intentName << "\n";
      return handToApp(options, {platform::LocalRequest::Kind::appIntent, shortcut.intentName}, out,
                       err);
    }
  }
  err << "no shortcut for " << trimmedBlanks(phrase) << "\n";
  return kAssistantExitNothing;
}

}  // namespace

bool phraseMatches(const std::string& spoken, const std::string& phrase) {
  const std::string a = trimmedBlanks(spoken);
  const std::string b = trimmedBlanks(phrase);
  if (a.empty() || b.empty()) return false;
  return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b),
                                                     U_FOLD_CASE_DEFAULT) == 0;
}

int runAssistantCommand(const std::vector<std::string>& arguments,
                        const std::function<const char*(const char*)>& environment,
                        const std::string& self, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "korvane-assistant: " << problem << "\n" << kAssistantUsage;
    return kAssistantExitUsage;
  };
  if (arguments.empty()) return usage("a command is required");
  AssistantOptions options;
  options.command = arguments.front();
  if (options.command != "start-workout" && options.command != "say") {
    return usage("unknown command \"" + options.command + "\"");
  }
  if (const char* launch = environment("KORVANE_LAUNCH"); launch && *launch) {
    options.opener.launchCommand = launch;
  }
  const bool startsWorkout = options.command == "start-workout";
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.starts_with("--")) {
      if (startsWorkout || options.phrase) return usage("unexpected \"" + argument + "\"");
      options.phrase = argument;
      continue;
    }
    const bool known = argument == "--data-dir" || argument == "--socket" ||
                       argument == "--launch" || argument == "--timeout" ||
                       (startsWorkout && (argument == "--json" || argument == "--brevio"));
    if (!known) return usage("unknown argument \"" + argument + "\"");
    if (i + 1 >= arguments.size()) return usage(argument + " needs a value");
    const std::string& value = arguments[++i];
    if (argument == "--data-dir") {
      options.dataDirectory = value;
    } else if (argument == "--socket") {
      options.opener.socketPath = value;
    } else if (argument == "--launch") {
      options.opener.launchCommand = value;
    } else if (argument == "--timeout") {
      const auto milliseconds = parseAssistantMilliseconds(value);
      if (!milliseconds) return usage("--timeout takes a positive number of milliseconds");
      options.opener.timeout = std::chrono::milliseconds(*milliseconds);
    } else if (argument == "--json") {
      options.json = value;
    } else {
      options.brevio = value;
    }
  }
  if (startsWorkout) return startWorkout(options, environment, self, out, err);
  if (!options.phrase || trimmedBlanks(*options.phrase).empty()) return usage("say needs a phrase");
  return say(options, environment, out, err);
}

}  // namespace korvane::assistant
