/*
 * Runs one intent request from a command line and prints the handler's answer as a line of JSON.
 * The flag table fills a BrevioCommandLine, whose intent gets its contents while the flags are
 * parsed and its type name afterwards. The principal then chooses a handler for the finished
 * intent. Usage problems and a silent handler are reported on the error stream, while a missing
 * handler is reported as JSON on the output stream.
 */
#include "programs/brevio/brevio_command.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "extensions/brevio/brevio.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/option_table.hpp"
#include "platform/intents/start_workout_intent.hpp"

namespace korvane {

namespace {

using platform::options::FlagResult;

/// What the command line asks for: the intent's type and its contents.
struct BrevioCommandLine {
  std::optional<std::string> type;
  // Starts as an empty object, so a run without --json still hands the handler an object.
  platform::intents::Intent intent{{}, platform::json::Json::object()};
  bool help = false;
};

/// Bytes an intent's contents may take: the start-workout intent's are a few names.
constexpr std::uint64_t kMaxContentsBytes = 1ull << 20;

// A returned text is the problem to report, and the empty result at the end means success. A
// scalar or an array parses as JSON but is refused, since an intent's contents are looked up by
// name.
FlagResult readBrevioContents(BrevioCommandLine& line, const std::string& path) {
  const std::optional<std::string> text = platform::files::read(path, kMaxContentsBytes);
  if (!text) return "cannot read " + path + ": " + std::strerror(errno);
  try {
    line.intent.contents = platform::json::parse(*text);
  } catch (const platform::json::DecodeError& error) {
    return path + " is not JSON: " + error.what();
  }
  if (!line.intent.contents.is_object()) return path + " does not hold a JSON object";
  return {};
}

/// brevio handle's flags, one row each, in the order --help lists them.
const platform::options::OptionTable<BrevioCommandLine>& brevioFlags() {
  static const platform::options::OptionTable<BrevioCommandLine> table({
      {.name = "--intent",
       .argument = "TYPE",
       .help = "the intent's type, such as the start-workout intent's",
       .parse = platform::options::storeInto(&BrevioCommandLine::type)},
      {.name = "--json",
       .argument = "FILE",
       .help = "the intent's contents, a JSON object (default: none)",
       .parse = readBrevioContents},
      {.name = "--help",
       .help = "print this text",
       .parse = platform::options::storeValue(&BrevioCommandLine::help, true),
       .alias = "-h"},
  });
  return table;
}

std::string brevioUsage() {
  return "usage: brevio handle --intent TYPE [--json FILE]\n" + brevioFlags().help(17);
}

}  // namespace

int runBrevioCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "brevio: " << problem << "\n" << brevioUsage();
    return kBrevioExitUsage;
  };
  if (!arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h")) {
    out << brevioUsage();
    return 0;
  }
  if (arguments.empty() || arguments.front() != "handle") return usage("the command is handle");
  BrevioCommandLine line;
  // Parsing starts at index 1, past the word "handle".
  if (auto parsed = brevioFlags().parse(arguments, line, 1); !parsed.ok()) {
    return usage(platform::options::describeOptionError(parsed.error()));
  }
  // Help is answered before --intent is demanded, so "brevio handle --help" prints the usage and
  // returns 0.
  if (line.help) {
    out << brevioUsage();
    return 0;
  }
  const std::optional<std::string>& type = line.type;
  platform::intents::Intent& intent = line.intent;
  if (!type) return usage("--intent TYPE is required");
  intent.typeName = *type;

  Brevio principal;
  const auto handler = principal.handlerForIntent(intent);
  // The cast gives null both for an empty handler and for one of another kind, so the two share
  // the branch below. The pointer only borrows the object; handler owns it and has to live until
  // the call is over.
  auto* startWorkout = dynamic_cast<platform::intents::StartWorkoutIntentHandling*>(handler.get());
  if (startWorkout == nullptr) {
    out << "{\"handler\":null}\n";
    return kBrevioExitNoHandler;
  }
  // The answer is tested as soon as handleStartWorkout() returns, so it has to arrive during that
  // call. If the handler answers more than once, the last response is the one printed.
  std::optional<platform::intents::StartWorkoutIntentResponse> answer;
  startWorkout->handleStartWorkout(
      intent, [&](platform::intents::StartWorkoutIntentResponse response) { answer = response; });
  if (!answer) {
    err << "brevio: the handler did not answer\n";
    return kBrevioExitNoHandler;
  }
  out << answer->toJsonText() << "\n";
  return kBrevioExitAnswered;
}

}  // namespace korvane
