#pragma once

// The korvane host's command line: parsed into HostOptions or refused with a message that names
// the bad flag. Parsing checks the form of each value only; files are opened by the host.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.hpp"
#include "programs/korvane/host_steps.hpp"

namespace korvane::host {

/// A request from outside, delivered in command-line order.
struct OutsideRequest {
  enum class Kind { openURL, quickAction, userActivity, appIntent };
  Kind kind = Kind::openURL;
  std::string value;
  std::optional<double> at;  // seconds of app time after launch; none: right after launch
  bool operator==(const OutsideRequest&) const = default;
};

struct HostOptions {
  std::string device = "phone";
  bool darkAppearance = false;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::string> locale;
  std::optional<std::string> timeZone;
  std::optional<std::filesystem::path> replay;
  double replayFrom = 0;              // seconds of the track's own time, from its first fix
  std::optional<double> speed = 1.0;  // none: "max", time jumps to the next due event
  bool denyLocation = false;
  std::optional<std::string> mapTiles;  // an MBTiles file or a tile server's URL template
  std::optional<std::string> geocoder;  // a Nominatim server's base URL
  std::vector<OutsideRequest> requests;
  bool watch = false;  // link a watch (korvane-watch) over the watch socket
  std::optional<std::filesystem::path> watchSocket;  // none: the default watch socket
  bool listen = false;  // take open-URL, user-activity and app-intent requests on the socket
  bool listAppShortcuts = false;  // print the app's shortcuts and leave
  bool consent = false;
  std::vector<std::string> answers;
  std::vector<HostStep> steps;   // --step, in command-line order
  std::optional<double> runFor;  // seconds of app time
  std::optional<std::filesystem::path> screenshots;
  std::optional<std::filesystem::path> shareFolder;  // where completed shares are written
  bool verbose = false;
  std::optional<std::string> cloudDatabase;         // a connection string; none: the setting's
  std::optional<std::string> systemVersion;         // "N" or "N.M"; none: KORVANE_SYSTEM_VERSION's
  std::optional<std::filesystem::path> mailOutbox;  // where sent mail goes; none: cannot send
  std::optional<std::string> mailFrom;              // the outbox's address
  bool help = false;
  bool operator==(const HostOptions&) const = default;
};

struct ParseError {
  std::string message;
};

/// Parses the arguments after the program name.
platform::Result<HostOptions, ParseError> parseHostOptions(
    const std::vector<std::string>& arguments);

/// The text --help prints: the flag table's lines between a heading and the exit statuses.
std::string usageText();

}  // namespace korvane::host
