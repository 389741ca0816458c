#pragma once

// The host's scripted user: timed steps, given as --step T:KIND[:ARG] (and made from the older
// flags --open-url/--quick-action/--user-activity with --at, --answer and --consent).
//
// Every kind is one row of the step table (host_steps.cpp): its name, its lane, whether it takes
// an argument, its --help line and the function that carries it out. To add a kind, add a row;
// the parser, --help and the session pick it up from there.
//
// Lanes: steps of one lane run in order. A step whose time has come but that finds nothing to act
// on yet (a view not on screen, or covered by an alert or another screen; no alert up) waits, and
// the steps behind it in its lane wait too, until a step of that lane with a later time falls
// due: then the waiting step has failed, and so has one still waiting when the run ends (the run
// exits with kStepFailed naming it). Steps of different lanes do not wait for each other.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.hpp"

namespace korvane::host {

class HostSession;

enum class StepLane {
  beforeLaunch,  // run once, before the app launches (time must be 0)
  screen,        // what the user does on screen: taps, tabs, pages, rotation, screenshots
  alert,         // answers to alerts, taken by the alerts in the order they come
  request,       // requests from outside the app: delivered at their time, never wait
};

/// What carrying out a step came to.
struct StepOutcome {
  enum class Kind { done, notYet, failed };
  Kind kind = Kind::done;
  std::string message;  // for failed: what went wrong; for notYet: what it waits for

  static StepOutcome done() { return {}; }
  static StepOutcome notYet(std::string why = {}) { return {Kind::notYet, std::move(why)}; }
  static StepOutcome failed(std::string message) { return {Kind::failed, std::move(message)}; }
};

struct StepKind {
  std::string_view name;
  StepLane lane;
  enum class Argument { none, optional, required } argument;
  std::string_view argumentName;  // as --help shows it: "ID|TITLE"; empty for none
  std::string_view description;   // for --help; lines break at '\n'
  StepOutcome (*run)(HostSession& session, const std::string& argument);
};

/// The step table, one row per kind.
const std::vector<StepKind>& stepKinds();
const StepKind* findStepKind(std::string_view name);

struct HostStep {
  double at = 0;     // seconds of app time after launch
  std::string kind;  // a name in the step table
  std::string argument;
  bool operator==(const HostStep&) const = default;
};

/// A finite decimal number, the whole text; nothing otherwise.
std::optional<double> parseNumber(std::string_view text);

/// The longest a run's times reach, seconds (some 31,700 years): app time counted in doubles
/// still moves by a millisecond there, while past 2^53 s a second added is lost.
inline constexpr double kMaxRunSeconds = 1e12;
/// The text's "0 to 1e12" words for a message.
inline constexpr const char* kRunSecondsRange = "0 to 1e12";

/// A time of the run: a number from 0 to kMaxRunSeconds, the whole text; nothing otherwise.
std::optional<double> parseRunSeconds(std::string_view text);

/// Parses "T:KIND[:ARG]" (ARG is the rest, colons included); the error names what is wrong.
platform::Result<HostStep, std::string> parseStep(std::string_view text);

/// The --help lines of the step table.
std::string stepUsage();

}  // namespace korvane::host
