#include "programs/brevio/brevio_command.hpp"

#include <optional>

#include "extensions/brevio/brevio.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/intents/start_workout_intent.hpp"

namespace korvane {

namespace {

constexpr const char* kBrevioUsage = "usage: brevio handle --intent TYPE [--json FILE]\n";

}  // namespace

int runBrevioCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "brevio: " << problem << "\n" << kBrevioUsage;
    return kBrevioExitUsage;
  };
  if (arguments.empty() || arguments.front() != "handle") return usage("the command is handle");
  std::optional<std::string> type;
  platform::intents::Intent intent{{}, platform::json::Json::object()};
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument != "--intent" && argument != "--json") {
      return usage("unknown argument \"" + argument + "\"");
    }
    if (i + 1 >= arguments.size()) return usage(argument + " needs a value");
    const std::string& value = arguments[++i];
    if (argument == "--intent") {
      type = value;
      continue;
    }
    const std::optional<std::string> text = platform::files::read(value);
    if (!text) return usage("cannot read " + value);
    try {
      intent.contents = platform::json::parse(*text);
    } catch (const platform::json::DecodeError& error) {
      return usage(value + " is not JSON: " + error.what());
    }
    if (!intent.contents.is_object()) return usage(value + " does not hold a JSON object");
  }
  if (!type) return usage("--intent TYPE is required");
  intent.typeName = *type;

  Brevio principal;
  const auto handler = principal.handlerForIntent(intent);
  auto* startWorkout = dynamic_cast<platform::intents::StartWorkoutIntentHandling*>(handler.get());
  if (startWorkout == nullptr) {
    out << "{\"handler\":null}\n";
    return kBrevioExitNoHandler;
  }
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
