/*
 * Turns a typed command into a request that the app is asked to open. The start-workout command
 * runs brevio as a separate process and takes an activity type from its answer; the say command
 * looks for the phrase among donated activities and then among the app's own shortcuts. Both end
 * in handToApp() once they have something to open, and its result becomes the exit code. The
 * environment is read through a function the caller passes in.
 */
#include "programs/korvane-assistant/assistant_command.hpp"

#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include <charconv>
#include <filesystem>
#include <optional>

#include "app/bridge/shared/open_report.hpp"
#include "app/bridge/start_ride_intent.hpp"
#include "platform/foundation/app_opener.hpp"
#include "platform/foundation/app_opener_flags.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/user_activity.hpp"
#include "platform/intents/intent.hpp"
#include "platform/intents/start_workout_intent.hpp"
#include "programs/korvane-assistant/extension_process.hpp"

namespace korvane::assistant {

namespace {

struct AssistantOptions {
  std::string command;
  std::optional<std::string> phrase;
  std::optional<std::string> json;
  std::optional<std::string> brevio;
  std::optional<std::filesystem::path> dataDirectory;
  platform::AppOpenerOptions opener;
};

// Strips blanks at both ends only. In "  start ride\n" the first kept index is 2 and the last is
// 11, so 10 characters remain. A text of nothing but blanks gives an empty string.
std::string trimmedBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

using platform::options::Flag;
using platform::options::FlagResult;

/// start-workout's own flags.
const std::vector<Flag<AssistantOptions>>& assistantWorkoutFlags() {
  static const std::vector<Flag<AssistantOptions>> flags = {
      {.name = "--json",
       .argument = "FILE",
       .help = "start-workout: the intent's contents, a JSON object",
       .parse = platform::options::storeInto(&AssistantOptions::json)},
      {.name = "--brevio",
       .argument = "PATH",
       .help = "start-workout: the intents extension (default $KORVANE_BREVIO, else\n"
               "brevio beside this program, in its build folder or on PATH)",
       .parse = platform::options::storeInto(&AssistantOptions::brevio)},
  };
  return flags;
}

/// The flags of both commands.
const std::vector<Flag<AssistantOptions>>& assistantCommonFlags() {
  static const std::vector<Flag<AssistantOptions>> flags = [] {
    std::vector<Flag<AssistantOptions>> rows = {
        {.name = "--data-dir",
         .argument = "DIR",
         .help = "the app's data folder (default $KORVANE_DATA_DIR, else the usual one)",
         .parse = platform::options::storeInto(&AssistantOptions::dataDirectory)},
    };
    // The opener's flags are given the member pointer so that they store into the opener options
    // nested in AssistantOptions.
    for (auto& row : platform::options::appOpenerFlags(&AssistantOptions::opener)) {
      rows.push_back(std::move(row));
    }
    return rows;
  }();
  return flags;
}

/// The table `command` reads: say takes the phrase as its word, start-workout no word.
platform::options::OptionTable<AssistantOptions> assistantTableFor(const std::string& command) {
  // This is a copy, because rows are added for one command and the shared static list must stay as
  // it is.
  std::vector<Flag<AssistantOptions>> rows = assistantCommonFlags();
  if (command == "start-workout") {
    rows.insert(rows.end(), assistantWorkoutFlags().begin(), assistantWorkoutFlags().end());
  }
  return platform::options::OptionTable<AssistantOptions>(
      std::move(rows), [](AssistantOptions& options, const std::string& word) -> FlagResult {
        // One word is accepted, and only for say. An unquoted phrase such as say start my ride
        // therefore stores "start" and is refused at "my".
        if (options.command != "say" || options.phrase) return "unexpected \"" + word + "\"";
        options.phrase = word;
        return {};
      });
}

std::string assistantUsage() {
  std::string text =
      "usage: korvane-assistant start-workout [--json FILE] [--brevio PATH] [flags]\n"
      "       korvane-assistant say \"PHRASE\" [flags]\n"
      "       korvane-assistant --help\n";
  for (const auto* flags : {&assistantWorkoutFlags(), &assistantCommonFlags()}) {
    for (const auto& flag : *flags) {
      text += platform::options::flagHelpLines(flag.name, flag.argument, flag.help, 20);
    }
  }
  return text;
}

/// brevio's path, as the header says.
std::string brevioPath(const AssistantOptions& options,
                       const std::function<const char*(const char*)>& environment,
                       const std::string& self) {
  if (options.brevio) return *options.brevio;
  // A variable that is set but empty counts as unset, so the search goes on.
  if (const char* named = environment("KORVANE_BREVIO"); named && *named) return named;
  const std::filesystem::path folder = std::filesystem::path(self).parent_path();
  // Only a name with a slash tells where this program lies. A bare name has an empty parent
  // folder, and the candidates would then be looked for relative to the current directory.
  if (!self.empty() && self.find('/') != std::string::npos) {
    // For a program at /out/korvane-assistant/korvane-assistant this tries
    // /out/korvane-assistant/brevio, then /out/korvane-assistant/../brevio/brevio, which is the
    // neighbouring build folder.
    for (const auto& candidate : {folder / "brevio", folder / ".." / "brevio" / "brevio"}) {
      // With an error code to write to, a candidate that is absent or cannot be examined is passed
      // over instead of throwing.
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
  // The exit code is optional, and an empty optional compares unequal to 0, so a run that ended
  // without an exit code takes this branch too.
  if (!run.problem.empty() || run.exitCode != 0) {
    err << "korvane-assistant: brevio gave no answer"
        << (run.problem.empty() ? "" : ": " + run.problem);
    if (run.exitCode) err << " (exit " << *run.exitCode << ")";
    err << "\n";
    // brevio prints {"handler":null} when it has no handler and exits with 1, so its output is
    // worth showing even though the run counts as failed.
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
  // The order of the tests matters: the activity is dereferenced only once it is known to be
  // present. An answer with any other code, or with no activity type to open, is printed by its
  // code name and the app is left alone.
  if (response.code != Code::continueInApp || !response.userActivity ||
      response.userActivity->activityType.empty()) {
    out << "brevio answered " << platform::intents::codeName(response.code) << "\n";
    return kAssistantExitNothing;
  }
  // Just the activity's type goes to the app; nothing else from the response is passed on.
  return handToApp(
      options, {platform::LocalRequest::Kind::userActivity, response.userActivity->activityType},
      out, err);
}

int say(const AssistantOptions& options, const std::function<const char*(const char*)>& environment,
        std::ostream& out, std::ostream& err) {
  const std::string& phrase = *options.phrase;
  // A folder given by flag wins, and the environment is consulted only without one.
  const platform::Sandbox sandbox(options.dataDirectory
                                      ? *options.dataDirectory
                                      : platform::Sandbox::dataDirectoryFrom(environment));
  const platform::ActivityDonations donations(platform::ActivityDonations::fileIn(sandbox),
                                              std::make_shared<platform::SystemClock>());
  for (const auto& donation :
       donations.read().value_or(std::vector<platform::ActivityDonation>{})) {
    // The first match ends the search. A donated activity therefore hides an app shortcut with the
    // same phrase, and of two donations with equal phrases the one listed earlier is opened.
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
  // A blank text matches nothing, not even another blank one, so a donation with an empty phrase
  // can't be triggered.
  if (a.empty() || b.empty()) return false;
  // Both sides are case-folded as Unicode, not byte by byte, so "Straße" equals "STRASSE". Blanks
  // inside the phrase still count: "start  ride" with two spaces differs from "start ride".
  return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b),
                                                     U_FOLD_CASE_DEFAULT) == 0;
}

int runAssistantCommand(const std::vector<std::string>& arguments,
                        const std::function<const char*(const char*)>& environment,
                        const std::string& self, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "korvane-assistant: " << problem << "\n" << assistantUsage();
    return kAssistantExitUsage;
  };
  if (arguments.empty()) return usage("a command is required");
  if (arguments.front() == "--help" || arguments.front() == "-h") {
    out << assistantUsage();
    return 0;
  }
  AssistantOptions options;
  options.command = arguments.front();
  if (options.command != "start-workout" && options.command != "say") {
    return usage("unknown command \"" + options.command + "\"");
  }
  // This is applied before the flags are parsed, so a flag that writes the same option replaces
  // it. An empty variable leaves the opener's default in place.
  if (const char* launch = environment("KORVANE_LAUNCH"); launch && *launch) {
    options.opener.launchCommand = launch;
  }
  const bool startsWorkout = options.command == "start-workout";
  // The table depends on the command, which is why the command is checked first. With say, --json
  // is an unknown flag. Parsing starts at index 1, past the command itself.
  if (auto parsed = assistantTableFor(options.command).parse(arguments, options, 1); !parsed.ok()) {
    return usage(platform::options::describeOptionError(parsed.error()));
  }
  if (startsWorkout) return startWorkout(options, environment, self, out, err);
  // say() dereferences the phrase without a check, so a missing one has to be turned away here. A
  // quoted blank phrase is refused as well, since it could match nothing.
  if (!options.phrase || trimmedBlanks(*options.phrase).empty()) return usage("say needs a phrase");
  return say(options, environment, out, err);
}

}  // namespace korvane::assistant
