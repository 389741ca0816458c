/*
 * Translates between typed lines or frames and text, keeping no state between calls. Parsing
 * compares the whole trimmed line with the fixed words first, then splits it at the first space
 * into a verb and its argument; input it can't use comes back as an invalid command with a problem
 * text, JSON decode errors included. For output, the route state lookup decides whether a frame
 * gets the short summary line or its kind followed by its content.
 */
#include "programs/korvane-watch/watch_commands.hpp"

#include <array>
#include <utility>

namespace korvane::watch_peer {

namespace pw = platform::watch;
namespace json = platform::json;

namespace {

// The watch's command objects: the member names the phone probes for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWatchCommandObjects{{
    {"start", R"({"startRoute":"_"})"},
    {"pause", R"({"pauseRoute":"_"})"},
    {"resume", R"({"resumeRoute":"_"})"},
    {"update", R"({"neededUpdate":"_"})"},
    {"stop", R"({"stopRoute":false})"},
    {"stop discard", R"({"stopRoute":true})"},
}};

// The kind stays at its default, Kind::invalid, so only the problem text is set and the frame has
// no meaning.
WatchCommand invalidCommand(std::string problem) {
  WatchCommand command;
  command.problem = std::move(problem);
  return command;
}

WatchCommand sendCommand(pw::WatchFrame frame) {
  WatchCommand command;
  command.kind = WatchCommand::Kind::send;
  command.frame = std::move(frame);
  return command;
}

/// "send", "userinfo" and "context" with a JSON object, "data" with any JSON text.
WatchCommand rawFrameCommand(std::string_view verb, std::string_view text) {
  if (verb == "data") {
    try {
      // Parsed only to check the syntax; the result is dropped and the bytes sent are the text as
      // typed, spacing included.
      json::parse(text);
    } catch (const json::DecodeError& error) {
      return invalidCommand(std::string("data needs JSON: ") + error.what());
    }
    return sendCommand(pw::WatchFrame::bytes(platform::Data(text.begin(), text.end())));
  }
  // Every verb but the first two ends up as context, so the caller has to filter:
  // parseWatchCommand passes four verbs, and "data" has returned above.
  const pw::WatchFrameKind kind = verb == "send"       ? pw::WatchFrameKind::message
                                  : verb == "userinfo" ? pw::WatchFrameKind::userInfo
                                                       : pw::WatchFrameKind::context;
  try {
    json::Json body = json::parse(text);
    // Valid JSON is not enough here: "send [1]" parses but is refused, since the body must have
    // members.
    if (!body.is_object()) return invalidCommand(std::string(verb) + " needs a JSON object");
    return sendCommand(pw::WatchFrame::payload(kind, std::move(body)));
  } catch (const json::DecodeError& error) {
    return invalidCommand(std::string(verb) + " needs JSON: " + error.what());
  }
}

// A member that is missing or not a string shows as "?", so a numeric distance of 2.3 prints "?"
// too.
std::string leafText(const json::Json& object, std::string_view key) {
  const json::Json* value = json::optionalMember(object, key);
  return value && value->is_string() ? value->get<std::string>() : "?";
}

}  // namespace

WatchCommand parseWatchCommand(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line == "quit") {
    WatchCommand command;
    command.kind = WatchCommand::Kind::quit;
    return command;
  }
  // Compared before the split below, because "stop discard" contains a space. With two spaces
  // between the words it matches no name and ends as an unknown command.
  for (const auto& [name, object] : kWatchCommandObjects) {
    if (line == name) {
      return sendCommand(pw::WatchFrame::payload(pw::WatchFrameKind::message, json::parse(object)));
    }
  }
  // Without a space the verb is the whole line and the rest is empty. Only one space is dropped,
  // so "reachable  yes" with two spaces is not recognised.
  const std::size_t space = line.find(' ');
  const std::string_view verb = line.substr(0, space);
  const std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
  if (verb == "reachable" && (rest == "yes" || rest == "no")) {
    return sendCommand(pw::WatchFrame::reachability(rest == "yes"));
  }
  if (verb == "send" || verb == "userinfo" || verb == "context" || verb == "data") {
    return rawFrameCommand(verb, rest);
  }
  return invalidCommand("unknown command: " + std::string(line));
}

std::optional<int> routeStateOf(const pw::WatchFrame& frame) {
  // Other kinds return before their body is looked at.
  if (frame.kind != pw::WatchFrameKind::message && frame.kind != pw::WatchFrameKind::userInfo &&
      frame.kind != pw::WatchFrameKind::context && frame.kind != pw::WatchFrameKind::reply) {
    return std::nullopt;
  }
  const json::Json* context = json::optionalMember(frame.body, "context");
  if (!context || !context->is_object()) return std::nullopt;
  const json::Json* state = json::optionalMember(*context, "routeState");
  // {"context":{"routeState":1}} gives 1; the string "1" gives nothing.
  if (!state || !state->is_number_integer()) return std::nullopt;
  return state->get<int>();
}

std::string describeFrame(const pw::WatchFrame& frame, bool summary) {
  const std::string kind(pw::watchFrameKindName(frame.kind));
  switch (frame.kind) {
    case pw::WatchFrameKind::data:
      return kind + " " + std::string(frame.data.begin(), frame.data.end());
    case pw::WatchFrameKind::error:
      return kind + " " + frame.errorMessage;
    case pw::WatchFrameKind::hello:
    case pw::WatchFrameKind::reachability:
      return kind;
    default:
      break;
  }
  const auto state = routeStateOf(frame);
  if (!summary || !state) return kind + " " + json::dump(frame.body);
  // at() finds its member here: routeStateOf gave a value only after finding "context" as an
  // object in this same body.
  const json::Json& context = frame.body.at("context");
  const json::Json* enough = json::optionalMember(context, "isEnoughData");
  // Only the JSON value true counts as enough; a missing member or the number 1 prints false.
  std::string line = "state " + std::to_string(*state) + " enough=" +
                     (enough && enough->is_boolean() && enough->get<bool>() ? "true" : "false");
  if (const json::Json* route = json::optionalMember(frame.body, "route")) {
    line += " distance=" + leafText(*route, "distance") + " time=" + leafText(*route, "allTime");
  }
  return line;
}

}  // namespace korvane::watch_peer
